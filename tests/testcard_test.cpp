// Pixel tests of the test card. Every drawing is made at the identity
// mapping (an image of 3199 × 2399, every canvas unit one pixel), so a
// coordinate of the card's layout is a coordinate of the image.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 3199;
constexpr int kHeight = 2399;

// A value the card never draws, so a pixel it leaves alone shows.
constexpr gdi::Pixel kUntouched = 0xFF123456u;

// The colours of the set as pixels (0xFFRRGGBB), all channels on.
constexpr gdi::Pixel kBlack = 0xFF000000u;
constexpr gdi::Pixel kWhite = 0xFFFFFFFFu;
constexpr gdi::Pixel kRed = 0xFFFF0000u;
constexpr gdi::Pixel kWhite75 = 0xFFBFBFBFu;
constexpr gdi::Pixel kYellow75 = 0xFFBFBF00u;
constexpr gdi::Pixel kCyan75 = 0xFF00BFBFu;
constexpr gdi::Pixel kGreen75 = 0xFF00BF00u;
constexpr gdi::Pixel kMagenta75 = 0xFFBF00BFu;
constexpr gdi::Pixel kRed75 = 0xFFBF0000u;
constexpr gdi::Pixel kBlue75 = 0xFF0000BFu;
constexpr gdi::Pixel kGrey20 = 0xFF333333u;
constexpr gdi::Pixel kGrey40 = 0xFF666666u;
constexpr gdi::Pixel kGrey50 = 0xFF7F7F7Fu;
constexpr gdi::Pixel kGrey60 = 0xFF999999u;
constexpr gdi::Pixel kGrey80 = 0xFFCCCCCCu;
// The side colours: brush, and the lighter pen of the outline.
constexpr gdi::Pixel kSteelBlue = 0xFF598EA6u, kSteelBluePen = 0xFF6098B0u;
constexpr gdi::Pixel kOlive = 0xFF9EA659u;
constexpr gdi::Pixel kViolet = 0xFF6859A6u;
constexpr gdi::Pixel kBrown = 0xFFA67159u, kBrownPen = 0xFFB07860u;
constexpr gdi::Pixel kTeal = 0xFF59A68Eu, kTealPen = 0xFF60B098u;
constexpr gdi::Pixel kRose = 0xFFA65978u, kRosePen = 0xFFB06080u;

constexpr gdi::Pixel Grey(int level)
{
    return 0xFF000000u | static_cast<gdi::Pixel>(level * 0x010101);
}

std::string Hex(gdi::Pixel p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", p);
    return text;
}

struct CardOptions {
    int screenWidth = 1600;  // lineCount 3200: one grating line per canvas unit
    std::int32_t redMask = 255;
    std::int32_t greenMask = 255;
    std::int32_t blueMask = 255;
    std::int32_t showText = 1;
    std::int32_t thickLines = 0;
    std::string topCaption = "Quelvarin";
    std::string bottomCaption = "\xA9Vorandelkisto";
};

gdi::Image RenderCard(const CardOptions& o)
{
    gdi::Image image(kWidth, kHeight, kUntouched);
    gdi::DeviceContext dc(image.buffer(), {o.screenWidth, o.screenWidth * 3 / 4, 0});
    render::MapCanvas(dc, kWidth, kHeight, render::CanvasFit::Stretch);
    render::DrawPattern(dc, render::PATTERN_TESTCARD, o.redMask, o.greenMask, o.blueMask,
                        o.showText, o.thickLines, o.topCaption, o.bottomCaption);
    return image;
}

// A point of the card and the colour it must have there.
struct Landmark {
    int x, y;
    gdi::Pixel colour;
    const char* what;
};

void ExpectLandmarks(const gdi::Image& image, std::span<const Landmark> marks)
{
    for (const Landmark& m : marks)
        EXPECT_EQ(Hex(image.at(m.x, m.y)), Hex(m.colour))
            << m.what << " at (" << m.x << ", " << m.y << ")";
}

// Every pixel of [x0, x1) × [y0, y1) that is not one of the allowed values.
int CountOtherThan(const gdi::Image& image, int x0, int y0, int x1, int y1,
                   std::initializer_list<gdi::Pixel> allowed)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            bool ok = false;
            for (gdi::Pixel p : allowed) ok = ok || image.at(x, y) == p;
            n += !ok;
        }
    return n;
}

int Count(const gdi::Image& image, int x0, int y0, int x1, int y1, gdi::Pixel value)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += image.at(x, y) == value;
    return n;
}

// The caption windows: rows 201–380 from x 1240 to 1959 at the top, rows
// 1821–2000 from x 1060 to 2139 at the bottom.
struct Window {
    int x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
};
constexpr Window kTopWindow = {1240, 201, 1960, 381};
constexpr Window kBottomWindow = {1060, 1821, 2140, 2001};

// --- Outside the circle ------------------------------------------------------

TEST(TestCardLayout, BorderGridAndCastellations)
{
    const gdi::Image card = RenderCard({});
    const Landmark marks[] = {
        {35, 10, kWhite, "top-left corner block"},
        {69, 19, kWhite, "corner block's last unit"},
        {70, 10, kWhite, "grid line x = 70 through the border"},
        {71, 10, kBlack, "black cell next to the corner"},
        {249, 19, kBlack, "black cell's last unit"},
        {250, 0, kWhite, "first top block, left edge"},
        {429, 19, kWhite, "first top block, last unit"},
        {431, 10, kBlack, "black cell after the first top block"},
        {700, 10, kWhite, "second top block (610 to 790)"},
        {2860, 10, kWhite, "last top block (2770 to 2950)"},
        {3000, 10, kBlack, "black cell before the top-right corner"},
        {3198, 0, kWhite, "top-right corner block"},
        {340, 2398, kWhite, "first bottom block, bottom row"},
        {340, 2360, kWhite, "first bottom block, top row"},
        {160, 2398, kBlack, "black cell at the bottom"},
        {35, 2398, kWhite, "bottom-left corner block"},
        {3198, 2398, kWhite, "bottom-right corner block"},
        {35, 100, kBlack, "black cell below the top-left corner"},
        {35, 290, kWhite, "first left block (200 to 380)"},
        {69, 379, kWhite, "first left block, last unit"},
        {35, 470, kBlack, "black cell between left blocks"},
        {35, 2090, kWhite, "last left block (2000 to 2180)"},
        {35, 2270, kBlack, "black cell above the bottom-left corner"},
        {3160, 290, kWhite, "first right block"},
        {3160, 2270, kBlack, "black cell above the bottom-right corner"},
        {160, 110, kGrey50, "inner field"},
        {3129, 1000, kGrey50, "inner field's last column"},
        {160, 20, kWhite, "grid line y = 20"},
        {3130, 1000, kWhite, "grid line x = 3130"},
        {1000, 2360, kWhite, "grid line y = 2360"},
        {3198, 2360, kWhite, "grid line y = 2360 runs to the edge"},
        {1000, 2359, kGrey50, "inner field's last row"},
    };
    ExpectLandmarks(card, marks);
}

TEST(TestCardLayout, SideBlocksAndOutlines)
{
    const gdi::Image card = RenderCard({});
    const Landmark marks[] = {
        {500, 400, kSteelBlue, "left SteelBlue block"},
        {609, 400, kSteelBluePen, "SteelBlue block's right edge in its lighter pen"},
        {340, 700, kTeal, "Teal column"},
        {425, 400, kTeal, "Teal column over the SteelBlue block's overlap"},
        {429, 700, kTealPen, "Teal column's right edge"},
        {340, 1189, kTealPen, "Teal column's bottom row"},
        {340, 1190, kRosePen, "Rose column's top row, on the centre line"},
        {340, 1500, kRose, "Rose column"},
        {500, 2000, kBrown, "left Brown block"},
        {609, 2000, kBrownPen, "Brown block's right edge"},
        {2680, 400, kSteelBlue, "right SteelBlue block"},
        {2860, 700, kOlive, "Olive column"},
        {2860, 1500, kViolet, "Violet column"},
        {2680, 2000, kBrown, "right Brown block"},
        {250, 1000, kWhite, "left outline x = 250"},
        {430, 1000, kWhite, "left outline x = 430"},
        {500, 200, kWhite, "left outline y = 200"},
        {500, 2180, kWhite, "left outline y = 2180"},
        {2770, 1000, kWhite, "right outline x = 2770"},
        {2950, 1500, kWhite, "right outline x = 2950"},
        {520, 700, kGrey50, "field between the left column and the circle"},
    };
    ExpectLandmarks(card, marks);
}

// --- The circle --------------------------------------------------------------

TEST(TestCardCircle, CapsStartAndEndOnTheCircle)
{
    const gdi::Image card = RenderCard({});
    const Landmark marks[] = {
        {1600, 110, kGrey50, "top cap draws nothing in row 110"},
        {1553, 111, kWhite, "top cap's highest row starts at 1553"},
        {1552, 111, kGrey50, "left of the top cap's highest row"},
        {1646, 111, kWhite, "top cap's highest row ends at 1646"},
        {1647, 111, kGrey50, "right of the top cap's highest row"},
        {1600, 150, kWhite, "top cap"},
        {1553, 2269, kRed75, "bottom cap's lowest row: all stripe, from 1553"},
        {1552, 2269, kGrey50, "left of the bottom cap's lowest row"},
        {1646, 2269, kRed75, "bottom cap's lowest row ends at 1646"},
        {1647, 2269, kGrey50, "right of the bottom cap's lowest row"},
        {1600, 2270, kGrey50, "bottom cap draws nothing in row 2270"},
        // Rows whose ends the circle's formula gives; outside them the grid
        // line of the same row shows.
        {523, 1100, kBlack, "row 1100 starts at 523"},
        {522, 1100, kWhite, "grid line left of row 1100"},
        {2676, 1100, kBlack, "row 1100 ends at 2676"},
        {2677, 1100, kWhite, "grid line right of row 1100"},
        {523, 1280, kBlack, "row 1280 starts at 523"},
        {522, 1280, kWhite, "grid line left of row 1280"},
        {618, 1640, kBlack, "row 1640 starts at 618"},
        {617, 1640, kWhite, "grid line left of row 1640"},
        {722, 560, kBlack, "row 560 starts at 722"},
        {721, 560, kWhite, "grid line left of row 560"},
        {2477, 560, kBlack, "row 560 ends at 2477"},
        {2478, 560, kWhite, "grid line right of row 560"},
        {722, 1820, kBlack, "row 1820 starts at 722"},
        {721, 1820, kWhite, "grid line left of row 1820"},
    };
    ExpectLandmarks(card, marks);
}

TEST(TestCardCircle, EveryBandShowsItsColours)
{
    const gdi::Image card = RenderCard({.showText = 0});
    const Landmark marks[] = {
        // Upper caption band.
        {1100, 300, kWhite, "upper caption band, left"},
        {1239, 300, kWhite, "left of the top window"},
        {1240, 300, kBlack, "top window's first column"},
        {1959, 300, kBlack, "top window's last column"},
        {1960, 300, kWhite, "right of the top window"},
        // White band with the narrow black bar.
        {900, 470, kBlack, "white band, black left part"},
        {1059, 470, kBlack, "white band, last black unit on the left"},
        {1060, 470, kWhite, "white band, white from 1060"},
        {1149, 470, kWhite, "left of the narrow black bar"},
        {1150, 470, kBlack, "narrow black bar's first column"},
        {1164, 470, kBlack, "narrow black bar's last column"},
        {1165, 470, kWhite, "right of the narrow black bar"},
        {1157, 381, kBlack, "narrow black bar's top row"},
        {1157, 380, kWhite, "upper caption band above the bar"},
        {1157, 560, kBlack, "narrow black bar's bottom line"},
        {2139, 470, kWhite, "white band, white to 2139"},
        {2140, 470, kBlack, "white band, black right part"},
        // Pulse band.
        {700, 650, kBlack, "pulse band, black left"},
        {740, 650, kWhite75, "first pulse block"},
        {854, 650, kWhite75, "first pulse block's last column"},
        {855, 650, kBlack, "black between pulse blocks"},
        {740, 740, kWhite75, "first pulse block's bottom line"},
        {2300, 650, kWhite75, "seventh pulse block"},
        {2400, 650, kBlack, "black after the last pulse block"},
        {2480, 740, kBlack, "pulse band black to x 2480"},
        {2481, 740, kWhite75, "White75 beyond x 2480 where the circle reaches"},
        {2581, 740, kWhite75, "White75 to the circle's edge"},
        // Colour-bar band.
        {700, 900, kYellow75, "Yellow75 left of the bars"},
        {879, 900, kYellow75, "Yellow75 to 879"},
        {880, 900, kCyan75, "Cyan75 bar"},
        {1239, 900, kCyan75, "Cyan75 to 1239"},
        {1240, 900, kGreen75, "Green75 from 1240"},
        {1599, 800, kGreen75, "Green75 to 1599"},
        {1600, 800, kMagenta75, "Magenta75 from 1600"},
        {1959, 900, kMagenta75, "Magenta75 to 1959"},
        {1960, 900, kRed75, "Red75 from 1960"},
        {2324, 900, kRed75, "Red75 bar reaches 2324"},
        {2325, 900, kBlue75, "Blue75 from 2325"},
        {2600, 900, kBlue75, "Blue75 to the edge"},
        {1000, 1099, kCyan75, "the bars' last row above the centre band"},
        // Centre band.
        {700, 1150, kBlack, "centre band"},
        {2500, 1250, kBlack, "centre band, right"},
        // Grating band.
        {650, 1500, kBlack, "grating band, black left"},
        {2550, 1500, kBlack, "grating band, black right"},
        // Grey-step band.
        {800, 1700, kBlack, "grey-step band, black left"},
        {880, 1700, kGrey20, "Grey20 step"},
        {1300, 1700, kGrey40, "Grey40 step"},
        {1700, 1700, kGrey60, "Grey60 step"},
        {2000, 1700, kGrey80, "Grey80 step"},
        {2321, 1700, kGrey80, "Grey80 step reaches 2321"},
        {2322, 1700, kWhite, "white from 2322"},
        {2400, 1700, kWhite, "grey-step band, white right"},
        // Lower caption band.
        {900, 1900, kWhite, "lower caption band, left"},
        {1059, 1900, kWhite, "left of the bottom window"},
        {1060, 1900, kBlack, "bottom window's first column"},
        {2139, 1900, kBlack, "bottom window's last column"},
        {2140, 1900, kWhite, "right of the bottom window"},
        {1000, 1821, kWhite, "lower caption band's first row"},
        // Bottom cap.
        {1200, 2100, kYellow75, "bottom cap, left"},
        {1509, 2100, kYellow75, "left of the stripe"},
        {1510, 2100, kRed75, "Red75 stripe from 1510"},
        {1600, 2100, kRed75, "stripe on the centre line"},
        {1690, 2100, kRed75, "Red75 stripe to 1690"},
        {1691, 2100, kYellow75, "right of the stripe"},
        {2000, 2100, kYellow75, "bottom cap, right"},
    };
    ExpectLandmarks(card, marks);
}

TEST(TestCardCircle, SharedRowsEndAsTheLaterBandDrawsThem)
{
    const gdi::Image card = RenderCard({});
    // Row 1100: colour-bar band, bars' bottom lines, then the centre band
    // in black. Only the thin tick marks and the cross's vertical arm
    // (drawn after) are white on it.
    for (int x = 523; x <= 2676; ++x) {
        const bool line = x == 1600 || (x >= 610 && x <= 2590 && (x - 610) % 180 == 0);
        EXPECT_EQ(Hex(card.at(x, 1100)), Hex(line ? kWhite : kBlack)) << "row 1100 at x = " << x;
    }
    // Row 1820: lower caption band, grey-step band, then the steps' bottom
    // lines.
    const Landmark marks[] = {
        {880, 1820, kGrey20, "row 1820, Grey20"},
        {1300, 1820, kGrey40, "row 1820, Grey40"},
        {1700, 1820, kGrey60, "row 1820, Grey60"},
        {2321, 1820, kGrey80, "row 1820, Grey80 to 2321"},
        {2322, 1820, kWhite, "row 1820, white from 2322"},
        {879, 1820, kBlack, "row 1820, black left of the steps"},
    };
    ExpectLandmarks(card, marks);
}

// --- Bands at screens larger than the canvas ------------------------------------

// A band of the circle: a canvas column and the first and last canvas rows
// where it shows one colour there.
struct BandColumn {
    int x, firstRow, lastRow;
    gdi::Pixel colour;
    const char* what;
};

constexpr BandColumn kBandColumns[] = {
    {1600, 111, 200, kWhite, "top cap"},
    {1600, 201, 380, kBlack, "upper caption band's window"},
    {1100, 381, 560, kWhite, "white band"},
    {900, 561, 740, kBlack, "pulse band between two blocks"},
    {700, 741, 1099, kYellow75, "colour-bar band, Yellow75"},
    {700, 1101, 1180, kBlack, "centre band above the cross, thin or thick"},
    {650, 1281, 1640, kBlack, "grating band, left of the gratings"},
    {1300, 1641, 1820, kGrey40, "Grey40 step"},
    {900, 1821, 2000, kWhite, "lower caption band"},
    {1200, 2001, 2190, kYellow75, "bottom cap, Yellow75"},
    {1600, 2001, 2269, kRed75, "bottom cap's Red75 stripe"},
};

struct ScreenCase {
    const char* name;
    int width, height;
    render::CanvasFit fit;
    std::int32_t thickLines;
};

class TestCardBands : public testing::TestWithParam<ScreenCase> {};

// Where a canvas row is taller than a pixel, every pixel row of a band is
// the band's colour from its first canvas row to its last: no row of the
// grey field or the grid shows between two rows of the band.
TEST_P(TestCardBands, EveryPixelRowOfABandColumnHasTheBandsColour)
{
    const ScreenCase& t = GetParam();
    gdi::Image image(t.width, t.height, kUntouched);
    gdi::DeviceContext dc(image.buffer(), {t.width, t.height, 0});
    render::MapCanvas(dc, t.width, t.height, t.fit);
    render::DrawPattern(dc, render::PATTERN_TESTCARD, 255, 255, 255, 0, t.thickLines, "", "");
    const gdi::Mapping& m = dc.mapping();
    for (const BandColumn& band : kBandColumns) {
        const int x = m.ToDeviceX(band.x);
        const int top = m.ToDeviceY(band.firstRow), bottom = m.ToDeviceY(band.lastRow);
        int wrong = 0, firstWrong = -1;
        for (int y = top; y <= bottom; ++y) {
            if (image.at(x, y) == band.colour) continue;
            if (wrong++ == 0) firstWrong = y;
        }
        EXPECT_EQ(wrong, 0) << band.what << ": column " << x << ", rows " << top << " to " << bottom
                            << ", first wrong row " << firstWrong << " is "
                            << (firstWrong >= 0 ? Hex(image.at(x, firstWrong)) : "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TestCardBands,
    testing::Values(
        ScreenCase{"Stretched4000x3000", 4000, 3000, render::CanvasFit::Stretch, 0},
        ScreenCase{"Window5120x2750", 5120, 2750, render::CanvasFit::KeepAspect, 0},
        ScreenCase{"Stretched3840x2880", 3840, 2880, render::CanvasFit::Stretch, 0},
        // A canvas row 2.5 pixels tall.
        ScreenCase{"Stretched2400x6000", 2400, 6000, render::CanvasFit::Stretch, 0},
        ScreenCase{"Stretched4000x3000Thick", 4000, 3000, render::CanvasFit::Stretch, 1},
        ScreenCase{"Stretched2400x6000Thick", 2400, 6000, render::CanvasFit::Stretch, 1}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// Scaled up, the grid's lines outside the circle keep the width of their
// pen: at 4000 × 3000 one pixel, 10 with thick lines (8 units × 1.25).
TEST(TestCardScaled, GridLinesOutsideTheCircleKeepTheirWidth)
{
    for (std::int32_t thick : {0, 1}) {
        gdi::Image image(4000, 3000, kUntouched);
        {
            gdi::DeviceContext dc(image.buffer(), {4000, 3000, 0});
            render::MapCanvas(dc, 4000, 3000, render::CanvasFit::Stretch);
            render::DrawPattern(dc, render::PATTERN_TESTCARD, 255, 255, 255, 0, thick, "", "");
        }
        // Column 200 (canvas 160) crosses the grid's rows between the
        // castellations and the side blocks.
        int white = 0;
        for (int y = 0; y < 3000; ++y) white += image.at(200, y) == kWhite;
        EXPECT_EQ(white, (thick ? 10 : 1) * 14) << "thick " << thick;
    }
}

// --- Frequency gratings ------------------------------------------------------

TEST(TestCardGratings, LineCount1600)
{
    const gdi::Image card = RenderCard({.screenWidth = 800});  // lineStep 2.0
    const Landmark marks[] = {
        {700, 1500, Grey(0), "band 1, first line"},
        {702, 1500, Grey(1), "band 1, second line"},
        {704, 1500, Grey(6), "band 1, third line"},
        {706, 1500, Grey(14), "band 1, fourth line"},
        {708, 1500, Grey(24), "band 1, fifth line"},
        {710, 1500, Grey(38), "band 1, sixth line"},
        {1061, 1500, kGrey50, "no line between two lines: the field shows"},
        {1060, 1500, Grey(250), "band 2, first line"},
        {1420, 1500, Grey(97), "band 3, first line"},
        {1780, 1500, Grey(172), "band 4, first line"},
        {2140, 1500, Grey(148), "band 5, first line"},
        {2499, 1500, kBlack, "after the last line at 2498"},
        // The lines run from row 1640 up to the centre band, which covers
        // their top.
        {1060, 1640, Grey(250), "line's lowest row"},
        {1060, 1281, Grey(250), "line's highest row that shows"},
        {1060, 1280, kBlack, "centre band above the line"},
    };
    ExpectLandmarks(card, marks);
}

TEST(TestCardGratings, LineCount2048)
{
    const gdi::Image card = RenderCard({.screenWidth = 1024});  // lineStep 1.5625
    // Where a band's first x lies a unit before its start, the band's own
    // phase and frequency still give its level (x − S = −1).
    const Landmark marks[] = {
        {700, 1500, Grey(0), "band 1, first line"},
        {701, 1500, Grey(0), "band 1, second line"},
        {711, 1500, kGrey50, "no line at 711: the field shows"},
        {703, 1500, Grey(3), "band 1, third line"},
        {704, 1500, Grey(6), "band 1, fourth line"},
        {1058, 1500, kGrey50, "no line between the last of band 1 and the first of band 2"},
        {1059, 1500, Grey(254), "band 2, first line, x - S = -1"},
        {1060, 1500, Grey(250), "band 2, second line"},
        {1420, 1500, Grey(97), "band 3, first line"},
        {1421, 1500, Grey(64), "band 3, second line"},
        {1779, 1500, Grey(213), "band 4, first line, x - S = -1"},
        {1781, 1500, Grey(125), "band 4, second line"},
        {2140, 1500, Grey(148), "band 5, first line"},
        {2142, 1500, Grey(241), "band 5, second line"},
    };
    ExpectLandmarks(card, marks);
}

// Full screen at 1920 × 1080 (lineCount 3840): the lines are half a pixel
// apart, so most pixel columns take two lines, and each column shows the
// level of the last line drawn into it. The levels come from the gratings'
// formula with every line drawn in order, device column = x · 1920 / 3199
// rounded; the row is canvas row 1500.
TEST(TestCardGratings, EachPixelColumnShowsItsLastLine)
{
    gdi::Image image(1920, 1080, kUntouched);
    {
        gdi::DeviceContext dc(image.buffer(), {1920, 1080, 0});
        render::MapCanvas(dc, 1920, 1080, render::CanvasFit::Stretch);
        render::DrawPattern(dc, render::PATTERN_TESTCARD, 255, 255, 255, 1, 0, "", "");
    }
    const Landmark marks[] = {
        {420, 675, Grey(0), "x 700 alone"},
        {421, 675, Grey(1), "x 701 (level 0), then x 702 (level 1)"},
        {423, 675, Grey(9), "x 704 (level 6), then x 705 twice (level 9)"},
        {631, 675, Grey(246), "x 1051 (243), then x 1052 (246)"},
        {636, 675, Grey(250), "band 1 at x 1059 (252), then band 2 at x 1060 (250)"},
        {637, 675, Grey(230), "x 1061 (242), then x 1062 (230)"},
        {1499, 675, Grey(224), "x 2497 (176), then the last line, x 2498 (224)"},
    };
    ExpectLandmarks(image, marks);
}

// --- Centre cross and tick marks ---------------------------------------------

struct CrossCase {
    const char* name;
    std::int32_t thickLines;
    std::span<const Landmark> marks;
};

class TestCardCentre : public testing::TestWithParam<CrossCase> {};

TEST_P(TestCardCentre, CrossAndTickMarkEnds)
{
    const gdi::Image card = RenderCard({.thickLines = GetParam().thickLines});
    ExpectLandmarks(card, GetParam().marks);
}

const Landmark kThinCentre[] = {
    {1514, 930, kBlack, "centre rectangle's left edge"},
    {1513, 930, kGreen75, "left of the centre rectangle"},
    {1689, 930, kBlack, "centre rectangle's right edge"},
    {1599, 1460, kBlack, "centre rectangle's bottom line"},
    {520, 1190, kWhite, "horizontal arm starts at 520"},
    {519, 1190, kGrey50, "left of the horizontal arm"},
    {2680, 1190, kWhite, "horizontal arm ends at 2680"},
    {2681, 1190, kGrey50, "right of the horizontal arm"},
    {520, 1191, kBlack, "horizontal arm one unit high"},
    {1600, 920, kWhite, "vertical arm's top"},
    {1600, 919, kMagenta75, "above the vertical arm"},
    {1600, 1460, kWhite, "vertical arm's bottom"},
    {1601, 1300, kBlack, "vertical arm one unit wide"},
    {610, 1100, kWhite, "first tick mark's top"},
    {610, 1099, kYellow75, "above the first tick mark"},
    {610, 1280, kWhite, "first tick mark's bottom"},
    {610, 1281, kBlack, "below the first tick mark"},
    {611, 1150, kBlack, "tick mark one unit wide"},
    {1510, 1150, kWhite, "tick mark left of the centre rectangle"},
    {1690, 1150, kWhite, "tick mark on the centre rectangle's right edge"},
    {2590, 1100, kWhite, "last tick mark's top"},
    {2590, 1280, kWhite, "last tick mark's bottom"},
    {2770, 1150, kWhite, "no tick mark beyond 2590, only the outline"},
};

// ThickWhitePen is 8 units wide, centred (4 units to one side, 3 to the
// other), with round caps reaching half its width past each end.
const Landmark kThickCentre[] = {
    {516, 1190, kWhite, "horizontal arm's cap reaches 516"},
    {515, 1190, kGrey50, "left of the cap"},
    {2683, 1190, kWhite, "horizontal arm's cap reaches 2683"},
    {2684, 1190, kGrey50, "right of the cap"},
    {700, 1186, kWhite, "horizontal arm's top row"},
    {700, 1185, kBlack, "above the horizontal arm"},
    {700, 1193, kWhite, "horizontal arm's bottom row"},
    {700, 1194, kBlack, "below the horizontal arm"},
    {1600, 920, kWhite, "vertical arm from 924: cap at 920"},
    {1600, 919, kMagenta75, "above the vertical arm"},
    {1600, 1459, kWhite, "vertical arm from 1456: cap at 1459"},
    {1600, 1460, kBlack, "centre rectangle's bottom line below the cap"},
    {1596, 1300, kWhite, "vertical arm's left column"},
    {1603, 1300, kWhite, "vertical arm's right column"},
    {1595, 1300, kBlack, "left of the vertical arm"},
    {1604, 1300, kBlack, "right of the vertical arm"},
    {610, 1100, kWhite, "tick mark from 1104: cap at 1100"},
    {610, 1099, kYellow75, "above the tick mark"},
    {610, 1279, kWhite, "tick mark from 1276: cap at 1279"},
    {610, 1280, kBlack, "below the tick mark"},
    {606, 1150, kWhite, "tick mark's left column"},
    {613, 1150, kWhite, "tick mark's right column"},
    {605, 1150, kBlack, "left of the tick mark"},
    {614, 1150, kBlack, "right of the tick mark"},
};

INSTANTIATE_TEST_SUITE_P(
    Lines, TestCardCentre,
    testing::Values(CrossCase{"Thin", 0, kThinCentre}, CrossCase{"Thick", 1, kThickCentre},
                    // Any non-zero value means thick.
                    CrossCase{"ThickAsTwo", 2, kThickCentre}),
    [](const testing::TestParamInfo<CrossCase>& info) { return std::string(info.param.name); });

// --- Captions ------------------------------------------------------------------

struct HiddenCase {
    const char* name;
    std::int32_t showText;
};

class TestCardHiddenCaptions : public testing::TestWithParam<HiddenCase> {};

// Only a showText of exactly 1 writes the captions.
TEST_P(TestCardHiddenCaptions, WindowsStayPlainBlack)
{
    const gdi::Image card = RenderCard({.showText = GetParam().showText});
    for (const Window& w : {kTopWindow, kBottomWindow})
        EXPECT_EQ(CountOtherThan(card, w.x0, w.y0, w.x1, w.y1, {kBlack}), 0)
            << "window at (" << w.x0 << ", " << w.y0 << ")";
}

INSTANTIATE_TEST_SUITE_P(ShowText, TestCardHiddenCaptions,
                         testing::Values(HiddenCase{"Zero", 0}, HiddenCase{"Two", 2}),
                         [](const testing::TestParamInfo<HiddenCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TestCardCaptions, WhiteTextInsideBlackWindows)
{
    const gdi::Image card = RenderCard({.showText = 1});
    for (const Window& w : {kTopWindow, kBottomWindow}) {
        SCOPED_TRACE("window at (" + std::to_string(w.x0) + ", " + std::to_string(w.y0) + ")");
        // Monochrome: white text on black cells, and text there.
        EXPECT_EQ(CountOtherThan(card, w.x0, w.y0, w.x1, w.y1, {kBlack, kWhite}), 0);
        EXPECT_GT(Count(card, w.x0, w.y0, w.x1, w.y1, kWhite), 2000);
        // The text starts 30 units in: nothing white in the margin.
        EXPECT_EQ(Count(card, w.x0, w.y0, w.x0 + 30, w.y1, kWhite), 0);
    }
    // The 155-unit line ends at row 370 (top) and 1990 (bottom): no text
    // below it, nor above the reference points' rows 215 and 1835.
    EXPECT_EQ(Count(card, kTopWindow.x0, 370, kTopWindow.x1, kTopWindow.y1, kWhite), 0);
    EXPECT_EQ(Count(card, kTopWindow.x0, kTopWindow.y0, kTopWindow.x1, 215, kWhite), 0);
    EXPECT_EQ(Count(card, kBottomWindow.x0, 1990, kBottomWindow.x1, kBottomWindow.y1, kWhite), 0);
    EXPECT_EQ(Count(card, kBottomWindow.x0, kBottomWindow.y0, kBottomWindow.x1, 1835, kWhite), 0);
}

TEST(TestCardCaptions, RedMaskOnlyGivesRedText)
{
    const gdi::Image card = RenderCard({.redMask = 255, .greenMask = 0, .blueMask = 0});
    for (const Window& w : {kTopWindow, kBottomWindow}) {
        SCOPED_TRACE("window at (" + std::to_string(w.x0) + ", " + std::to_string(w.y0) + ")");
        EXPECT_EQ(CountOtherThan(card, w.x0, w.y0, w.x1, w.y1, {kBlack, kRed}), 0);
        EXPECT_GT(Count(card, w.x0, w.y0, w.x1, w.y1, kRed), 2000);
    }
}

TEST(TestCardCaptions, EmptyCaptionsLeaveTheWindowsBlack)
{
    const gdi::Image card = RenderCard({.showText = 1, .topCaption = "", .bottomCaption = ""});
    for (const Window& w : {kTopWindow, kBottomWindow})
        EXPECT_EQ(CountOtherThan(card, w.x0, w.y0, w.x1, w.y1, {kBlack}), 0);
}

// A caption wider than its window runs on over the white beside it: its
// black cells cover the white, and nothing is cut off at the window's edge.
TEST(TestCardCaptions, WideCaptionRunsOnPastItsWindow)
{
    const gdi::Image card =
        RenderCard({.showText = 1, .topCaption = std::string(30, 'W'), .bottomCaption = ""});
    // Right of the top window, in rows of the text cell: the cells' black
    // and the text's white, where the band alone is all white.
    const int right = 2200;
    EXPECT_GT(Count(card, 1960, 215, right, 370, kBlack), 1000);
    EXPECT_GT(Count(card, 1960, 215, right, 370, kWhite), 1000);
    EXPECT_EQ(CountOtherThan(card, 1960, 215, right, 370, {kBlack, kWhite}), 0);
    // Below the cells the band is white as before.
    EXPECT_EQ(CountOtherThan(card, 1960, 371, right, 381, {kWhite}), 0);
}

// A settings file can bring in a caption of any length; text output stops
// laying out glyphs at the image's right edge.
TEST(TestCardCaptions, CaptionOfAMillionCharactersDraws)
{
    const std::string huge(1'000'000, 'x');
    const gdi::Image card = RenderCard({.showText = 1, .topCaption = huge, .bottomCaption = huge});
    EXPECT_GT(Count(card, kTopWindow.x0, kTopWindow.y0, kTopWindow.x1, kTopWindow.y1, kWhite), 2000);
    EXPECT_GT(Count(card, kBottomWindow.x0, kBottomWindow.y0, kBottomWindow.x1, kBottomWindow.y1,
                    kWhite),
              2000);
    // The text runs to the image's right edge.
    EXPECT_EQ(CountOtherThan(card, 3190, 215, kWidth, 370, {kBlack, kWhite}), 0);
    EXPECT_GT(Count(card, 3190, 215, kWidth, 370, kBlack), 0);
}

std::vector<gdi::Pixel> WindowPixels(const gdi::Image& image, const Window& w)
{
    std::vector<gdi::Pixel> pixels;
    for (int y = w.y0; y < w.y1; ++y)
        for (int x = w.x0; x < w.x1; ++x) pixels.push_back(image.at(x, y));
    return pixels;
}

// Byte 0x80 is the euro sign in Windows-1252. A byte the code page leaves
// undefined, 0x81, has no glyph, and the font's missing-glyph box shows: the
// euro drawn as U+0080, which has no glyph either, would look the same.
TEST(TestCardCaptions, ByteEightyDrawsTheEuroSignNotTheMissingGlyph)
{
    const auto euro = WindowPixels(RenderCard({.topCaption = "\x80"}), kTopWindow);
    const auto missing = WindowPixels(RenderCard({.topCaption = "\x81"}), kTopWindow);
    EXPECT_GT(std::count(euro.begin(), euro.end(), kWhite), 500);
    EXPECT_GT(std::count(missing.begin(), missing.end(), kWhite), 500);
    EXPECT_NE(euro, missing);
}

// Each caption draws its own text in its own window: one letter changed in
// one caption changes that window and leaves the other as it was.
TEST(TestCardCaptions, DifferentCaptionsDrawDifferently)
{
    const gdi::Image card = RenderCard({.topCaption = "Quelvarin", .bottomCaption = "Vorandelkisto"});
    const gdi::Image topChanged =
        RenderCard({.topCaption = "Quelvarim", .bottomCaption = "Vorandelkisto"});
    const gdi::Image bottomChanged =
        RenderCard({.topCaption = "Quelvarin", .bottomCaption = "Vorandelkistu"});
    EXPECT_NE(WindowPixels(card, kTopWindow), WindowPixels(topChanged, kTopWindow));
    EXPECT_EQ(WindowPixels(card, kBottomWindow), WindowPixels(topChanged, kBottomWindow));
    EXPECT_EQ(WindowPixels(card, kTopWindow), WindowPixels(bottomChanged, kTopWindow));
    EXPECT_NE(WindowPixels(card, kBottomWindow), WindowPixels(bottomChanged, kBottomWindow));
}

// --- Channel masks -----------------------------------------------------------

struct MaskCase {
    const char* name;
    std::int32_t red, green, blue;
};

class TestCardMasks : public testing::TestWithParam<MaskCase> {};

// With a channel off, that component is 0 in every pixel, the gratings and
// the caption text included; a channel on shows somewhere.
TEST_P(TestCardMasks, ChannelOffIsZeroEverywhere)
{
    const MaskCase& m = GetParam();
    const gdi::Image card = RenderCard({.screenWidth = 1024, .redMask = m.red, .greenMask = m.green,
                                        .blueMask = m.blue, .showText = 1, .thickLines = 1});
    const bool on[3] = {(m.red & 0xFF) != 0, (m.green & 0xFF) != 0, (m.blue & 0xFF) != 0};
    const int shift[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
        int nonzero = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) nonzero += ((card.at(x, y) >> shift[c]) & 0xFF) != 0;
        if (on[c])
            EXPECT_GT(nonzero, 0) << "channel " << c << " is on";
        else
            EXPECT_EQ(nonzero, 0) << "channel " << c << " is off";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, TestCardMasks,
    testing::Values(MaskCase{"RedOff", 0, 255, 255}, MaskCase{"GreenOff", 255, 0, 255},
                    MaskCase{"BlueOff", 255, 255, 0}, MaskCase{"RedOnly", 255, 0, 0},
                    MaskCase{"GreenOnly", 0, 255, 0}, MaskCase{"BlueOnly", 0, 0, 255},
                    MaskCase{"AllOff", 0, 0, 0},
                    // Only the low 8 bits count: 0x100 is off, 0x1FF is on.
                    MaskCase{"HighBitsIgnored", 0x100, 0x1FF, 0x100}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(TestCardMasks, RedOnlyShowsTheRedComponentOfEachColour)
{
    const gdi::Image card = RenderCard({.redMask = 255, .greenMask = 0, .blueMask = 0});
    const Landmark marks[] = {
        {160, 110, 0xFF7F0000u, "inner field at red 0x7F"},
        {160, 20, 0xFFFF0000u, "grid line pure red"},
        {1000, 1700, 0xFF330000u, "Grey20 step"},
        {1300, 1700, 0xFF660000u, "Grey40 step"},
        {1700, 1700, 0xFF990000u, "Grey60 step"},
        {2000, 1700, 0xFFCC0000u, "Grey80 step"},
        {500, 400, 0xFF590000u, "SteelBlue block"},
        {2860, 700, 0xFF9E0000u, "Olive column"},
        {1060, 1500, 0xFFFA0000u, "grating line at level 250, red only"},
    };
    ExpectLandmarks(card, marks);
}

}  // namespace
