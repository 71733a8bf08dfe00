#include "app/menu_layout.h"

#include "app/command_ids.h"

namespace app {
namespace {

constexpr MenuItem kFile[] = {
    {ID_APP_EXIT, "E&xit"},
};

// Two spaces stand between each function key's name and its pattern.
constexpr MenuItem kView[] = {
    {ID_VIEW_TOOLBAR, "&Toolbar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar"},
    {0, nullptr},
    {ID_VIEW_FULLSCREEN, "&Full screen"},
    {0, nullptr},
    {ID_PATTERN_GRID, "F1  Grid"},
    {ID_PATTERN_GRID_CIRCLE, "F2  Grid + circle"},
    {ID_PATTERN_TESTCARD, "F3  Testcard"},
    {ID_PATTERN_BARS75, "F4  Colorbar 75%"},
    {ID_PATTERN_BARS100, "F5  Colorbar 100%"},
    {ID_PATTERN_BARS75_GREY, "F6  Colorbar + gray 75%"},
    {ID_PATTERN_BARS75_RED, "F7  Colorbar + red 75%"},
    {ID_PATTERN_SAW, "F8  Saw"},
    {ID_PATTERN_STEPS, "F9  B&&W Bar"},
};

constexpr MenuItem kRgb[] = {
    {ID_CHANNEL_RED, "&Red"},
    {ID_CHANNEL_GREEN, "&Green"},
    {ID_CHANNEL_BLUE, "&Blue"},
};

constexpr MenuItem kOptions[] = {
    {ID_OPTIONS_CHANGE_TEXT, "&Change text..."},
    {ID_OPTIONS_TEXT, "&Text"},
    {ID_OPTIONS_THICK_LINES, "&Line thickness"},
};

constexpr MenuItem kHelp[] = {
    {ID_APP_ABOUT, "&About quelvarin..."},
    {ID_HELP_WELCOME, "&Welcome..."},
};

constexpr MenuPopup kMenu[] = {
    {"&File", kFile}, {"&View", kView}, {"&RGB", kRgb}, {"&Options", kOptions}, {"&Help", kHelp},
};

constexpr ToolBarButton kToolBar[] = {
    {ID_PATTERN_GRID, ":/toolbar/01_grid.xpm"},
    {ID_PATTERN_GRID_CIRCLE, ":/toolbar/02_grid_circle.xpm"},
    {ID_PATTERN_TESTCARD, ":/toolbar/03_testcard.xpm"},
    {ID_PATTERN_BARS75, ":/toolbar/04_bars75.xpm"},
    {ID_PATTERN_BARS100, ":/toolbar/05_bars100.xpm"},
    {ID_PATTERN_BARS75_GREY, ":/toolbar/06_bars75_grey.xpm"},
    {ID_PATTERN_BARS75_RED, ":/toolbar/07_bars75_red.xpm"},
    {ID_PATTERN_SAW, ":/toolbar/08_saw.xpm"},
    {ID_PATTERN_STEPS, ":/toolbar/09_steps.xpm"},
    {0, nullptr},
    {ID_VIEW_FULLSCREEN, ":/toolbar/10_full_screen.xpm"},
    {0, nullptr},
    {ID_OPTIONS_TEXT, ":/toolbar/11_text.xpm"},
    {0, nullptr},
    {ID_CHANNEL_RED, ":/toolbar/12_red.xpm"},
    {ID_CHANNEL_GREEN, ":/toolbar/13_green.xpm"},
    {ID_CHANNEL_BLUE, ":/toolbar/14_blue.xpm"},
    {0, nullptr},
    {ID_APP_ABOUT, ":/toolbar/15_about.xpm"},
};

}  // namespace

std::span<const MenuPopup> MainMenu() { return kMenu; }
std::span<const ToolBarButton> MainToolBar() { return kToolBar; }

bool IsCheckCommand(int command)
{
    switch (command) {
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_CHANNEL_RED:
    case ID_CHANNEL_GREEN:
    case ID_CHANNEL_BLUE:
    case ID_OPTIONS_TEXT:
    case ID_OPTIONS_THICK_LINES:
        return true;
    default:
        return false;
    }
}

}  // namespace app
