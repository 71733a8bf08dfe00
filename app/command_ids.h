// Command identifiers: each names one menu item or toolbar button, and the
// string-table entry with its prompt and tooltip.
#pragma once

namespace app {

enum CommandId : int {
    ID_VIEW_FULLSCREEN = 32771,
    ID_PATTERN_TESTCARD = 32774,
    ID_PATTERN_GRID = 32775,
    ID_CHANNEL_RED = 32782,
    ID_CHANNEL_GREEN = 32783,
    ID_CHANNEL_BLUE = 32784,
    ID_OPTIONS_CHANGE_TEXT = 32785,
    ID_PATTERN_BARS75 = 32786,
    ID_PATTERN_BARS75_RED = 32787,
    ID_PATTERN_GRID_CIRCLE = 32789,
    ID_PATTERN_SAW = 32791,
    ID_PATTERN_SWEEP = 32792,
    ID_OPTIONS_TEXT = 32795,
    ID_OPTIONS_THICK_LINES = 32796,
    ID_PATTERN_STEPS = 32798,
    ID_PATTERN_BARS75_GREY = 32800,
    ID_PATTERN_BARS100 = 32802,
    ID_HELP_WELCOME = 32803,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// Strings of the string table that are not commands.
enum StringId : int {
    IDS_APP_TITLE = 57344,       // "quelvarin"
    IDS_IDLE_MESSAGE = 57345,    // "Ready"
    ID_INDICATOR_CAPS = 0xE701,  // "CAP"
    ID_INDICATOR_NUM = 0xE702,   // "NUM"
    ID_INDICATOR_SCRL = 0xE703,  // "SCRL"
};

}  // namespace app
