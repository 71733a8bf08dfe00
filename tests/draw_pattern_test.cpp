// The renderer's entry: what every drawing leaves behind, and the colour set.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/colour_set.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

namespace {

using gdi::RGB;

// What DrawPattern is called with besides the code.
struct Options {
    // Defaults give text on, thin lines, all three masks at 255 and a context width of 320; each
    // row of kOptions overrides only the fields it names.
    const char* name;
    int screenWidth = 320;
    std::int32_t red = 255, green = 255, blue = 255;
    std::int32_t showText = 1;
    std::int32_t thickLines = 0;
    std::string topCaption = "Top";
    std::string bottomCaption = "Bottom";
};

// Ten rows, crossed below with fourteen pattern codes for 140 cases; they cover masks with bits
// above the low byte, empty captions, and context widths of 1600, 1, 0 and −5 while the image
// itself stays 320 wide.
const Options kOptions[] = {
    {"Default"},
    {.name = "ThickNoText", .showText = 0, .thickLines = 1},
    {.name = "RedOnlyThick", .green = 0, .blue = 0, .thickLines = 1},
    {.name = "AllMasksOff", .red = 0, .green = 0, .blue = 0},
    {.name = "HighMaskBits", .red = 0x1FF, .green = 0x100, .blue = 0x1FF},
    {.name = "EmptyCaptions", .topCaption = "", .bottomCaption = ""},
    {.name = "ScreenWidth1600", .screenWidth = 1600},
    {.name = "NarrowScreen", .screenWidth = 1},
    {.name = "NoScreenWidth", .screenWidth = 0},
    {.name = "NegativeScreenWidth", .screenWidth = -5},
};

// Lets gtest print a row by its name in failure messages instead of dumping its bytes.
void PrintTo(const Options& o, std::ostream* os) { *os << o.name; }

class EveryCodeAndOptions : public testing::TestWithParam<std::tuple<int, Options>> {};

// Whatever the pattern code, masks, captions and flags, a drawing leaves no
// object alive and the context's own pen, brush and font selected; and so
// does a second drawing into the same context.
TEST_P(EveryCodeAndOptions, LeaveNoObjectAndRestoreTheSelection)
{
    const auto& [code, o] = GetParam();
    gdi::Image image(320, 240);
    gdi::Pen pen(gdi::PS_SOLID, 3, RGB(1, 2, 3));
    gdi::Brush brush(RGB(4, 5, 6));
    gdi::Font font;
    font.CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    // The snapshot is taken after the test's own pen, brush and font exist, so those count in both
    // snapshots and only what a drawing leaves behind can change the comparison.
    const gdi::LiveObjects before = gdi::GetLiveObjects();
    gdi::DeviceContext dc(image.buffer(), {o.screenWidth, 240, 0});
    render::MapCanvas(dc, 320, 240, render::CanvasFit::Stretch);
    dc.SelectObject(pen);
    dc.SelectObject(brush);
    dc.SelectObject(font);
    // The second pass draws over the first in the same context, so a leak or a lost selection that
    // shows only on reuse still fails.
    for (int drawing = 0; drawing < 2; ++drawing) {
        render::DrawPattern(dc, code, o.red, o.green, o.blue, o.showText, o.thickLines, o.topCaption,
                            o.bottomCaption);
        EXPECT_EQ(gdi::GetLiveObjects(), before) << "drawing " << drawing;
    }
    // SelectObject hands back what it replaces, so each swap to a stock object checks that the
    // test's own object was still selected after both drawings.
    EXPECT_EQ(dc.SelectObject(gdi::BlackPen()), &pen);
    EXPECT_EQ(dc.SelectObject(gdi::WhiteBrush()), &brush);
    EXPECT_EQ(dc.SelectObject(gdi::SystemFont()), &font);
}

// Range(-1, 13) stops before 13, giving codes −1 through 12.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryCodeAndOptions, testing::Combine(testing::Range(-1, 13), testing::ValuesIn(kOptions)),
    [](const testing::TestParamInfo<std::tuple<int, Options>>& info) {
        // Test names may not hold a minus sign, so code −1 with the Default row becomes
        // CodeMinus1_Default and code 7 with NarrowScreen becomes Code7_NarrowScreen.
        const int code = std::get<0>(info.param);
        return (code < 0 ? "CodeMinus" + std::to_string(-code) : "Code" + std::to_string(code)) + "_" +
               std::get<1>(info.param).name;
    });

TEST(DrawPattern, CodesWithoutAPatternDrawNothing)
{
    // Codes 0, 8 and 12 lie inside the swept range yet must draw nothing, alongside values far
    // outside it, INT32_MIN included.
    for (int code : {0, 8, 12, -1, 1000, INT32_MIN}) {
        // Every pixel starts at 0xFF123456, so any pixel a drawing paints another colour fails the
        // check below.
        gdi::Image image(64, 48, 0xFF123456u);
        {
            // The context lives in its own scope and is gone before the pixels are read.
            gdi::DeviceContext dc(image.buffer(), {64, 48, 0});
            render::MapCanvas(dc, 64, 48, render::CanvasFit::Stretch);
            render::DrawPattern(dc, code, 255, 255, 255, 1, 0, "a", "b");
        }
        // ASSERT_EQ stops at the first changed pixel instead of reporting up to 3072.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(image.at(x, y), 0xFF123456u) << "code " << code;
    }
}

TEST(ColourSet, OnlyTheLowByteOfEachMaskCounts)
{
    // The second row shows the low bytes at work: 0x1FF, 0x100 and 0x1FF keep FF, 00 and FF, so
    // White becomes RGB(255, 0, 255) and Rose loses its 0x59 green.
    struct Row {
        int red, green, blue;
        gdi::COLORREF white, rose;
    } rows[] = {
        {255, 255, 255, RGB(255, 255, 255), RGB(0xA6, 0x59, 0x78)},
        {0x1FF, 0x100, 0x1FF, RGB(255, 0, 255), RGB(0xA6, 0, 0x78)},
        {0, 0, 0, RGB(0, 0, 0), RGB(0, 0, 0)},
        {0, 255, 0, RGB(0, 255, 0), RGB(0, 0x59, 0)},
    };
    for (const Row& r : rows) {
        render::ColourSet set(render::Masks{r.red, r.green, r.blue});
        EXPECT_EQ(set.brush(render::Colour::White).colour(), r.white);
        EXPECT_EQ(set.brush(render::Colour::Rose).colour(), r.rose);
    }
    // With only green on, the bright colours that hold green all become green.
    render::ColourSet green(render::Masks{0, 255, 0});
    for (auto c : {render::Colour::White, render::Colour::Yellow, render::Colour::Cyan, render::Colour::Green})
        EXPECT_EQ(green.pen(c).colour(), RGB(0, 255, 0));
}

TEST(ColourSet, SideColoursHaveLighterInsideFramePens)
{
    // Default Masks let all three channels through, as the full colours below show.
    render::ColourSet set(render::Masks{});
    EXPECT_EQ(set.brush(render::Colour::SteelBlue).colour(), RGB(0x59, 0x8E, 0xA6));
    // The pen is a lighter shade than the brush of the same colour: 0x60, 0x98, 0xB0 against 0x59,
    // 0x8E, 0xA6.
    EXPECT_EQ(set.pen(render::Colour::SteelBlue).colour(), RGB(0x60, 0x98, 0xB0));
    EXPECT_EQ(set.pen(render::Colour::SteelBlue).style(), gdi::PS_INSIDEFRAME);
    // Red75 draws inside its frame too, while Yellow75 keeps a plain solid pen.
    EXPECT_EQ(set.pen(render::Colour::Red75).style(), gdi::PS_INSIDEFRAME);
    EXPECT_EQ(set.pen(render::Colour::Yellow75).style(), gdi::PS_SOLID);
    EXPECT_EQ(set.brush(render::Colour::Grey50).colour(), RGB(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(set.thickWhitePen.width(), 8);
}

TEST(DisplaySettings, TogglesTestTheOldValue)
{
    render::DisplaySettings s;
    EXPECT_EQ(s.pattern, render::PATTERN_TESTCARD);
    // The \xA9 escape is one byte, so the caption is 14 bytes: that byte and thirteen letters.
    EXPECT_EQ(s.bottomCaption, "\xA9Vorandelkisto");
    EXPECT_EQ(s.bottomCaption.size(), 14u);

    // A mask toggles from 255 to 0 and from 0 to 255, while a partial mask of 7 goes to 255, not
    // 0.
    s.ToggleChannel(&render::DisplaySettings::redMask);
    EXPECT_EQ(s.redMask, 0);
    s.ToggleChannel(&render::DisplaySettings::redMask);
    EXPECT_EQ(s.redMask, 255);
    s.greenMask = 7;
    s.ToggleChannel(&render::DisplaySettings::greenMask);
    EXPECT_EQ(s.greenMask, 255);

    s.ToggleText();
    EXPECT_EQ(s.showText, 0);
    s.ToggleText();
    EXPECT_EQ(s.showText, 1);
    // Text follows the same rule: 1 turns off, while 0 and 2 both turn on.
    s.showText = 2;
    s.ToggleText();
    EXPECT_EQ(s.showText, 1);

    // From 2, the command toggle gives 1 but the key toggle gives 0; from 0 the key toggle gives
    // 1.
    s.thickLines = 2;
    s.ToggleThickLinesByCommand();
    EXPECT_EQ(s.thickLines, 1);
    s.thickLines = 2;
    s.ToggleThickLinesByKey();
    EXPECT_EQ(s.thickLines, 0);
    s.ToggleThickLinesByKey();
    EXPECT_EQ(s.thickLines, 1);
}

TEST(DisplaySettings, StoredFlagsSaveAsZeroOrOneAndOnlyOneLoadsAsOn)
{
    render::DisplaySettings s;
    s.showText = 2;
    s.thickLines = 0;
    // A flag of 2 saves as 1, and 0 saves as 0.
    s.PrepareForSave();
    EXPECT_EQ(s.storedShowText, 1);
    EXPECT_EQ(s.storedThickLines, 0);
    // Loading is stricter than saving: 2, −1 and 0 all load as off, and a stored 1 below loads as
    // on.
    for (int stored : {2, -1, 0}) {
        s.storedShowText = stored;
        s.storedThickLines = stored;
        s.ApplyLoaded();
        EXPECT_EQ(s.showText, 0) << stored;
        EXPECT_EQ(s.thickLines, 0) << stored;
    }
    s.storedShowText = 1;
    s.storedThickLines = 1;
    s.ApplyLoaded();
    EXPECT_EQ(s.showText, 1);
    EXPECT_EQ(s.thickLines, 1);
}

}  // namespace
