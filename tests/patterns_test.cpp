// Pixel tests of the grid, colour-bar, grey-step, Saw and Sweep patterns.
//
// Most drawings go through DrawPattern into a 3199 × 2399 image mapped so that
// every canvas unit is one pixel: a canvas coordinate is a pixel of the
// image. The image starts in a colour no
// pattern draws, so a pixel that nothing touched shows as such.
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

namespace {

// Render and Draw default to this size, so in most tests the canvas lands on the image unscaled
// and the last canvas column read is 3198, one less than this width.
constexpr int kWidth = render::kCanvasRight;    // 3199: one pixel per canvas unit
constexpr int kHeight = render::kCanvasBottom;  // 2399

// A colour compared channel by channel; EXPECT_EQ uses the defaulted equality, and the PrintTo
// beside it, found by gtest through the same namespace, makes a failure print (r, g, b).
struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

// Ramp cases expect it in whole columns where no line lands, and the zero-screen-width case
// expects it in every row.
constexpr Rgb kUntouched{0, 255, 128};  // never drawn by these patterns
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
// The expected colour of grey steps and ramp levels with all three channels on: Grey(128) is (128,
// 128, 128).
constexpr Rgb Grey(int level) { return {level, level, level}; }

// Packs a colour as alpha, red, green, blue from the top byte down, with alpha always full:
// kUntouched becomes 0xFF00FF80.
constexpr gdi::Pixel ToPixel(Rgb c)
{
    return 0xFF000000u | (static_cast<gdi::Pixel>(c.r) << 16) |
           (static_cast<gdi::Pixel>(c.g) << 8) | static_cast<gdi::Pixel>(c.b);
}
// The reverse of ToPixel, dropping the top byte, so comparisons never depend on the alpha a
// pattern writes.
Rgb FromPixel(gdi::Pixel p)
{
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

// One call of DrawPattern and what it is called with.
struct Drawing {
    // One of render's PATTERN_ constants; it is the first field, so a plain {pattern} initialiser
    // works.
    std::int32_t pattern;
    int screenWidth = 1600;  // lineCount 3200: a ramp line on every canvas unit
    // Channel masks: 255 leaves a channel on and 0 turns it off; the bar cases also pass values
    // above 255.
    std::int32_t red = 255, green = 255, blue = 255;
    // 0 or 1; with 1 the grid lines and the circle's outline are drawn thick.
    std::int32_t thickLines = 0;
};

// Draws into `target`, with the canvas mapped onto mapWidth × mapHeight
// pixels at its top-left corner.
void Draw(const gdi::PixelBuffer& target, const Drawing& d, int mapWidth = kWidth,
          int mapHeight = kHeight)
{
    // The screen width is the only part of these settings the tests vary; the ramp patterns take
    // their line count from it.
    gdi::DeviceContext dc(target, {d.screenWidth, 768, 0});
    // With the default sizes this maps the 3199 canvas units onto 3199 pixels, the identity
    // mapping; other sizes stretch the canvas, as the full-HD and scaled-ramp tests do.
    render::MapCanvas(dc, mapWidth, mapHeight, render::CanvasFit::Stretch);
    // Only the pattern, the channel masks and the thick-line flag come from the Drawing; every
    // other argument is the same in each call.
    render::DrawPattern(dc, d.pattern, d.red, d.green, d.blue, 1, d.thickLines, "Top", "Bottom");
}

// An image with accessors that return colours, so checks compare Rgb values.
struct Picture {
    gdi::Image image;
    Rgb at(int x, int y) const { return FromPixel(image.at(x, y)); }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
};

// The drawing at the identity mapping, or in a larger image whose extra
// columns and rows show what reaches past the canvas.
Picture Render(const Drawing& d, int imageWidth = kWidth, int imageHeight = kHeight)
{
    // Every pixel starts as kUntouched, so anything a check finds in another colour was drawn.
    Picture p{gdi::Image(imageWidth, imageHeight, ToPixel(kUntouched))};
    // The map size stays at its kWidth × kHeight default whatever the image size, so a larger
    // image keeps the canvas unscaled in its top-left corner and its extra columns and rows lie
    // past the canvas.
    Draw(p.image.buffer(), d);
    return p;
}

// Every pixel of column x (or row y) is `colour`.
::testing::AssertionResult ColumnIs(const Picture& p, int x, Rgb colour)
{
    // Stops at the first wrong pixel and names it; returning an AssertionResult lets EXPECT_TRUE
    // print that message.
    for (int y = 0; y < p.height(); ++y) {
        if (p.at(x, y) != colour)
            return ::testing::AssertionFailure() << "column " << x << " row " << y << " is "
                                                 << ::testing::PrintToString(p.at(x, y));
    }
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult RowIs(const Picture& p, int y, Rgb colour, int x0 = 0, int x1 = -1)
{
    // An x1 of -1 means the image's right edge; the range is half-open, so RowIs(p, y, c, 0, 400)
    // checks columns 0 to 399.
    if (x1 < 0) x1 = p.width();
    for (int x = x0; x < x1; ++x) {
        if (p.at(x, y) != colour)
            return ::testing::AssertionFailure() << "row " << y << " column " << x << " is "
                                                 << ::testing::PrintToString(p.at(x, y));
    }
    return ::testing::AssertionSuccess();
}

// One pixel to check and the reason printed with it on failure.
struct PointColour {
    int x, y;
    Rgb colour;
    const char* why;
};

// Uses EXPECT rather than ASSERT, so every point is checked and reported even after one fails.
void ExpectPoints(const Picture& p, const std::vector<PointColour>& points)
{
    for (const PointColour& pc : points)
        EXPECT_EQ(p.at(pc.x, pc.y), pc.colour) << "at (" << pc.x << ", " << pc.y << "): " << pc.why;
}

// --- Grid -------------------------------------------------------------------

const std::set<int> kGridColumns = {70,   250,  430,  610,  790,  970,  1150, 1330, 1510,
                                    1690, 1870, 2050, 2230, 2410, 2590, 2770, 2950, 3130};
// Both sets step by 180 units: columns from 70 to 3130 (18 lines), rows from 20 to 2360 (14
// lines).
const std::set<int> kGridRows = {20,   200,  380,  560,  740,  920,  1100,
                                 1280, 1460, 1640, 1820, 2000, 2180, 2360};

TEST(Grid, EighteenColumnsAndFourteenRowsOfLinesAndBlackBetween)
{
    // Guards the tables themselves, so a dropped or mistyped value fails here rather than as
    // thousands of pixel mismatches.
    ASSERT_EQ(kGridColumns.size(), 18u);
    ASSERT_EQ(kGridRows.size(), 14u);
    const Picture p = Render({render::PATTERN_GRID});
    int wrong = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const bool onLine = kGridColumns.contains(x) || kGridRows.contains(y);
            const Rgb expected = onLine ? kWhite : kBlack;
            // Counts every wrong pixel but reports only the first ten, so a broken drawing does
            // not flood the output.
            if (p.at(x, y) != expected && wrong++ < 10)
                ADD_FAILURE() << "(" << x << ", " << y << ") is "
                              << ::testing::PrintToString(p.at(x, y));
        }
    }
    // The count covers every pixel, including those past the ten reported.
    EXPECT_EQ(wrong, 0);
}

TEST(Grid, CircleKeepsTheSameLinesOutsideIt)
{
    const Picture p = Render({render::PATTERN_GRID_CIRCLE});
    // Row 50 lies above the circle between the first two rows of lines;
    // column 100 lies left of it between the first two columns.
    for (int x = 0; x < p.width(); ++x)
        EXPECT_EQ(p.at(x, 50), kGridColumns.contains(x) ? kWhite : kBlack) << "x " << x;
    for (int y = 0; y < p.height(); ++y)
        EXPECT_EQ(p.at(100, y), kGridRows.contains(y) ? kWhite : kBlack) << "y " << y;
}

TEST(Grid, CircleOutlineAtItsFourExtremesWithLinesAcrossIt)
{
    const Picture p = Render({render::PATTERN_GRID_CIRCLE});
    // The extremes put the circle's centre at (1600, 1200): left and top lie 1090 units from it
    // (510 and 110), right and bottom only 1089 (2689 and 2289).
    ExpectPoints(p, {
        {510, 1200, kWhite, "leftmost point of the outline"},
        {509, 1200, kBlack, "outside, left"},
        {511, 1200, kBlack, "inside, filled black"},
        {2689, 1200, kWhite, "rightmost point (the box's right edge 2690 is left out)"},
        {2690, 1200, kBlack, "outside, right"},
        {2688, 1200, kBlack, "inside, right"},
        {1600, 110, kWhite, "top point"},
        {1600, 109, kBlack, "outside, top"},
        {1600, 111, kBlack, "inside, top"},
        {1600, 2289, kWhite, "bottom point (the box's bottom edge 2290 is left out)"},
        {1600, 2290, kBlack, "outside, bottom"},
        {1600, 2288, kBlack, "inside, bottom"},
        {1510, 1200, kWhite, "a vertical line runs across the inside"},
        {1600, 1100, kWhite, "a horizontal line runs across the inside"},
        {1600, 1200, kBlack, "the centre is between lines"},
    });
}

TEST(Grid, ThickLinesAreEightPixelsWideAndCentredTheBackgroundOutlineStaysThin)
{
    // A larger image with the canvas at the identity mapping in its top-left
    // corner: an outline wider than one pixel would reach into the columns
    // and rows past the canvas.
    const Picture p =
        Render({.pattern = render::PATTERN_GRID_CIRCLE, .thickLines = 1}, kWidth + 100, kHeight + 100);
    // An 8-pixel line is not centred exactly on its coordinate: it takes 4 pixels before it and 3
    // after, so the line at x 70 covers 66 to 73 and the outline at 510 covers 506 to 513.
    ExpectPoints(p, {
        {65, 1000, kBlack, "left of the line at x 70"},
        {66, 1000, kWhite, "line at x 70 starts 4 to the left"},
        {73, 1000, kWhite, "and ends 3 to the right"},
        {74, 1000, kBlack, "right of the line at x 70"},
        {1000, 15, kBlack, "above the line at y 20"},
        {1000, 16, kWhite, "line at y 20 starts 4 above"},
        {1000, 23, kWhite, "and ends 3 below"},
        {1000, 24, kBlack, "below the line at y 20"},
        {505, 1200, kBlack, "left of the circle's outline"},
        {506, 1200, kWhite, "circle outline, 8 wide around x 510"},
        {513, 1200, kWhite, "circle outline, inner side"},
        {514, 1200, kBlack, "inside the circle"},
        {1600, 105, kBlack, "above the circle's outline"},
        {1600, 106, kWhite, "circle outline, 8 high around y 110"},
        {1600, 113, kWhite, "circle outline, inner side"},
        {1600, 114, kBlack, "inside the circle"},
        {3198, 1000, kBlack, "the canvas's last column"},
        {3199, 1000, kUntouched, "a thick background outline would reach here"},
        {3202, 1000, kUntouched, "a thick background outline would reach here"},
        {1000, 2398, kBlack, "the canvas's last row"},
        {1000, 2399, kUntouched, "a thick background outline would reach here"},
        {1000, 2402, kUntouched, "a thick background outline would reach here"},
    });
}

// Full HD, full screen: ThickWhitePen's 8 units are 4.8 pixels, a pen of 5.
// The line at x 70 stands on column 42 and covers 40 to 44; the one at y 20
// on row 9 and covers 7 to 11. The circle's outline is 5 pixels thick too.
TEST(Grid, ThickLinesAtFullHdAreFivePixelsWide)
{
    Picture p{gdi::Image(1920, 1080, ToPixel(kUntouched))};
    // The screen width stays at its 1600 default, so only the mapping changes. Across, a unit is
    // 1920/3199, about 0.6 pixels, so x 70 lands on column 42; down, it is 1080/2399, about 0.45,
    // so 8 units would be 3.6 rows, yet the line at y 20 and the circle's top are expected 5 rows
    // thick, like the vertical lines.
    Draw(p.image.buffer(), {.pattern = render::PATTERN_GRID_CIRCLE, .thickLines = 1}, 1920, 1080);
    ExpectPoints(p, {
        {39, 300, kBlack, "left of the line at x 70"},
        {40, 300, kWhite, "line at x 70, first column"},
        {44, 300, kWhite, "line at x 70, last column"},
        {45, 300, kBlack, "right of the line at x 70"},
        {600, 6, kBlack, "above the line at y 20"},
        {600, 7, kWhite, "line at y 20, first row"},
        {600, 11, kWhite, "line at y 20, last row"},
        {600, 12, kBlack, "below the line at y 20"},
        {960, 47, kBlack, "above the circle's top (canvas 110, row 50)"},
        {960, 48, kWhite, "circle's outline, first row"},
        {960, 52, kWhite, "circle's outline, last row"},
        {960, 53, kBlack, "inside the circle"},
    });
}

// --- Colour bars ------------------------------------------------------------

constexpr Rgb kWhite75{191, 191, 191};
// A 75 % level is 191 of 255.
constexpr Rgb kRed75{191, 0, 0};
// Bar edges in canvas units, with right edges exclusive: seven bars of 400 units, and the last
// ends at the canvas's right edge, 3199, one unit narrower.
constexpr int kBarLeft[8] = {0, 400, 800, 1200, 1600, 2000, 2400, 2800};
constexpr int kBarRight[8] = {400, 800, 1200, 1600, 2000, 2400, 2800, 3199};

// One drawing with its eight expected bar colours from left to right; top is the first row checked
// and bottom is exclusive.
struct BarsCase {
    const char* name;
    Drawing drawing;
    int top, bottom;  // the rows where the bars show
    Rgb bars[8];
};

// Each channel mask removes its channel from every bar, 75 % levels included: with green off, the
// 100 % white bar (255, 255, 255) becomes (255, 0, 255). The white bar keeps full levels even in
// the 75 % patterns.
const BarsCase kBarsCases[] = {
    {"75 %", {render::PATTERN_BARS75}, 0, 2399,
     {{255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0},
      {0, 0, 191}, {0, 0, 0}}},
    {"100 %", {render::PATTERN_BARS100}, 0, 2399,
     {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {255, 0, 0},
      {0, 0, 255}, {0, 0, 0}}},
    {"100 %, green off: white→magenta, yellow→red, cyan→blue, green→black",
     {.pattern = render::PATTERN_BARS100, .green = 0}, 0, 2399,
     {{255, 0, 255}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {255, 0, 255}, {255, 0, 0},
      {0, 0, 255}, {0, 0, 0}}},
    {"75 %, red off", {.pattern = render::PATTERN_BARS75, .red = 0}, 0, 2399,
     {{0, 255, 255}, {0, 191, 0}, {0, 191, 191}, {0, 191, 0}, {0, 0, 191}, {0, 0, 0},
      {0, 0, 191}, {0, 0, 0}}},
    {"75 %, mask 0x1FF acts as 255 and 0x100 as 0",
     {.pattern = render::PATTERN_BARS75, .red = 0x1FF, .blue = 0x100}, 0, 2399,
     {{255, 255, 0}, {191, 191, 0}, {0, 191, 0}, {0, 191, 0}, {191, 0, 0}, {191, 0, 0},
      {0, 0, 0}, {0, 0, 0}}},
    {"75 % with grey band, below the band", {render::PATTERN_BARS75_GREY}, 400, 2399,
     {{255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0},
      {0, 0, 191}, {0, 0, 0}}},
    {"75 % over red, upper half", {render::PATTERN_BARS75_RED}, 0, 1200,
     {{255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0}, {191, 0, 191}, {191, 0, 0},
      {0, 0, 191}, {0, 0, 0}}},
    {"75 % over red, blue off", {.pattern = render::PATTERN_BARS75_RED, .blue = 0}, 0, 1200,
     {{255, 255, 0}, {191, 191, 0}, {0, 191, 0}, {0, 191, 0}, {191, 0, 0}, {191, 0, 0},
      {0, 0, 0}, {0, 0, 0}}},
};

TEST(ColourBars, EachBarHasItsColourFromEdgeToEdge)
{
    for (const BarsCase& c : kBarsCases) {
        SCOPED_TRACE(c.name);
        const Picture p = Render(c.drawing);
        for (int bar = 0; bar < 8; ++bar) {
            // Each bar is checked at its first, middle and last column on its first, middle and
            // last row: bar 1 of a full-height case at columns 0, 200 and 399 on rows 0, 1199 and
            // 2398.
            const int columns[] = {kBarLeft[bar], (kBarLeft[bar] + kBarRight[bar]) / 2,
                                   kBarRight[bar] - 1};
            const int rows[] = {c.top, (c.top + c.bottom) / 2, c.bottom - 1};
            for (int x : columns)
                for (int y : rows)
                    EXPECT_EQ(p.at(x, y), c.bars[bar]) << "bar " << bar + 1 << " at (" << x << ", "
                                                       << y << ")";
        }
    }
}

TEST(ColourBars, GreyBandCoversTheTopOfBarsTwoToEightOnly)
{
    // The band spans columns 400 to 3198 and rows 0 to 399 in 75 % white; the corner points pin
    // both edges.
    const Picture p = Render({render::PATTERN_BARS75_GREY});
    ExpectPoints(p, {
        {400, 0, kWhite75, "band's top-left corner"},
        {3198, 0, kWhite75, "band's top-right corner"},
        {400, 399, kWhite75, "band's bottom-left corner"},
        {3198, 399, kWhite75, "band's bottom-right corner"},
        {400, 400, {191, 191, 0}, "below the band: the yellow bar"},
        {1000, 400, {0, 191, 191}, "below the band: the cyan bar"},
        {3198, 400, kBlack, "below the band: the black bar"},
    });
    // Row by row: the first bar, columns 0 to 399, stays full white down the whole height, and
    // above row 400 every later column is the band's grey.
    for (int y = 0; y < p.height(); ++y) {
        EXPECT_TRUE(RowIs(p, y, kWhite, 0, 400)) << "the white bar is untouched";
        if (y < 400) {
            EXPECT_TRUE(RowIs(p, y, kWhite75, 400, p.width()));
        }
    }
}

TEST(ColourBars, RedLowerHalfMeetsTheBarsWithNoGap)
{
    const Picture p = Render({render::PATTERN_BARS75_RED});
    // Row 1199 is the bars' last row; checking it in each bar's colour, next to solid red from row
    // 1200, shows that no row between the halves is left out.
    const Rgb upper[8] = {{255, 255, 255}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                          {191, 0, 191},   {191, 0, 0},   {0, 0, 191},   {0, 0, 0}};
    for (int bar = 0; bar < 8; ++bar)
        EXPECT_TRUE(RowIs(p, 1199, upper[bar], kBarLeft[bar], kBarRight[bar])) << "bar " << bar + 1;
    // Every row from 1200 down is red across the whole width, under the white bar too.
    for (int y = 1200; y < p.height(); ++y) EXPECT_TRUE(RowIs(p, y, kRed75));
}

// --- Grey steps ---------------------------------------------------------------

struct Step {
    int left, right;
    int level;
};
// Eleven steps of 291 units; each level is 25.5 times the step's index with the fraction dropped,
// so step 3 is 76 (from 76.5). The last step runs to 3201, two units past the 3199-pixel image.
constexpr Step kSteps[11] = {
    {0, 291, 0},        {291, 582, 25},     {582, 873, 51},     {873, 1164, 76},
    {1164, 1455, 102},  {1455, 1746, 127},  {1746, 2037, 153},  {2037, 2328, 178},
    {2328, 2619, 204},  {2619, 2910, 229},  {2910, 3201, 255},
};

TEST(GreySteps, ElevenLevelsFromBlackToWhite)
{
    struct Case {
        const char* name;
        Drawing drawing;
        // Maps a step's level to the colour expected with that case's channels on.
        Rgb (*colour)(int level);
    };
    const Case cases[] = {
        {"all channels", {render::PATTERN_STEPS}, [](int l) { return Grey(l); }},
        {"blue only", {.pattern = render::PATTERN_STEPS, .red = 0, .green = 0},
         [](int l) { return Rgb{0, 0, l}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = Render(c.drawing);
        for (const Step& s : kSteps) {
            const Rgb expected = c.colour(s.level);
            // The last step's right edge lies past the image; it ends at its last column.
            const int last = std::min(s.right, p.width()) - 1;
            // The top row, the middle row and the last row of the canvas.
            for (int y : {0, 1200, 2398}) {
                EXPECT_EQ(p.at(s.left, y), expected) << "step from " << s.left << ", row " << y;
                EXPECT_EQ(p.at(last, y), expected) << "step to " << s.right << ", row " << y;
            }
        }
    }
}

TEST(GreySteps, LastStepStopsAtTheEdgeOfTheTarget)
{
    // A target 3199 pixels wide inside rows 3300 pixels long: the last step
    // reaches 2 units past the canvas, which must not spill into the rest of
    // the rows.
    constexpr int kStride = 3300;
    // Rows of kStride pixels, all kUntouched, of which the drawing's target uses only the first
    // kWidth.
    std::vector<gdi::Pixel> pixels(static_cast<std::size_t>(kStride) * kHeight, ToPixel(kUntouched));
    // The buffer gives the drawing a width of 3199 and a height of 2399 apart from its row length
    // of 3300; the last step must clip to the width.
    Draw({pixels.data(), kWidth, kHeight, kStride}, {render::PATTERN_STEPS});
    for (int y : {0, 1200, 2398}) {
        const gdi::Pixel* row = pixels.data() + static_cast<std::size_t>(y) * kStride;
        EXPECT_EQ(FromPixel(row[3198]), kWhite) << "row " << y;
        // ASSERT stops at the first spilled pixel rather than reporting up to a hundred per row.
        for (int x = kWidth; x < kStride; ++x)
            ASSERT_EQ(FromPixel(row[x]), kUntouched) << "past the target at (" << x << ", " << y << ")";
    }
}

// --- Saw and Sweep ------------------------------------------------------------

struct RampCase {
    // One ramp drawing and the columns that must each be one colour from top to bottom.
    const char* name;
    Drawing drawing;
    std::vector<std::pair<int, Rgb>> columns;  // whole columns: x and colour
};

const RampCase kRampCases[] = {
    {"Saw, screen 1024: lines at 0, 1, 3, 4, 6, 7, 9, 10, 12 …",
     {.pattern = render::PATTERN_SAW, .screenWidth = 1024},
     {{0, Grey(0)},
      {1, Grey(0)},
      {2, kUntouched},
      {3, Grey(0)},
      {4, Grey(0)},
      {5, kUntouched},
      {10, Grey(0)},
      {11, kUntouched},
      {12, Grey(1)},  // line 8, the first of level 1
      {1600, Grey(128)},
      {3197, kUntouched},
      {3198, Grey(255)}}},  // line 2047, the last
    {"Saw, screen 800: lines at every even x, one level every 6.25 lines",
     {.pattern = render::PATTERN_SAW, .screenWidth = 800},
     {{0, Grey(0)},
      {1, kUntouched},
      {12, Grey(0)},
      {14, Grey(1)},
      {24, Grey(1)},
      {26, Grey(2)},
      {48, Grey(3)},
      {50, Grey(4)},
      {200, Grey(16)},
      {3197, kUntouched},
      {3198, Grey(255)}}},
    {"Saw, only red and green on", {.pattern = render::PATTERN_SAW, .screenWidth = 800, .blue = 0},
     {{0, kBlack}, {1600, {128, 128, 0}}, {3198, {255, 255, 0}}}},
    {"Sweep, screen 1024",
     {.pattern = render::PATTERN_SWEEP, .screenWidth = 1024},
     {{0, Grey(127)},
      {1, Grey(130)},
      {2, kUntouched},
      {3, Grey(135)},
      {100, Grey(83)},
      {3198, Grey(11)}}},
    {"Sweep, screen 800",
     {.pattern = render::PATTERN_SWEEP, .screenWidth = 800},
     {{0, Grey(127)}, {1, kUntouched}, {100, Grey(83)}, {3198, Grey(11)}}},
    {"Sweep, green off", {.pattern = render::PATTERN_SWEEP, .screenWidth = 800, .green = 0},
     {{0, {127, 0, 127}}, {100, {83, 0, 83}}}},
};

// Sweep's expected levels at columns 0, 100 and 3198 are the same at 1024 and 800, though
// different line indices land there.
TEST(Ramps, LinesStandAtTheirPositionsInTheirLevels)
{
    for (const RampCase& c : kRampCases) {
        SCOPED_TRACE(c.name);
        const Picture p = Render(c.drawing);
        // Each listed column must hold one colour over the full height, so a line that stops
        // short, or a gap where a line should be, fails.
        for (const auto& [x, colour] : c.columns) EXPECT_TRUE(ColumnIs(p, x, colour));
    }
}

// A width of 0 or below gives neither lines nor a background: every checked row stays kUntouched.
TEST(Ramps, NoLinesWithoutAScreenWidth)
{
    for (std::int32_t pattern : {render::PATTERN_SAW, render::PATTERN_SWEEP}) {
        for (int screenWidth : {0, -5}) {
            const Picture p = Render({.pattern = pattern, .screenWidth = screenWidth});
            for (int y : {0, 1200, 2398})
                EXPECT_TRUE(RowIs(p, y, kUntouched)) << "pattern " << pattern << ", screen "
                                                     << screenWidth;
        }
    }
}

TEST(Ramps, SawRisesColumnByColumnWhenScaled)
{
    // The whole canvas on a screen-sized image. At 1024 about two lines fall
    // on each column and the later one shows; at 3840 a canvas unit is wider
    // than a pixel, and neighbouring lines still leave no column between them;
    // at 7680 a unit is 2.4 pixels and each line's pen 2 pixels wide.
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{3840, 2880}, std::pair{7680, 4320}}) {
        // Canvas and image share the screen's size, and the screen width matches it.
        Picture p{gdi::Image(w, h, ToPixel(kUntouched))};
        Draw(p.image.buffer(), {.pattern = render::PATTERN_SAW, .screenWidth = w}, w, h);
        EXPECT_EQ(p.at(0, h / 2), Grey(0)) << w;
        EXPECT_EQ(p.at(w - 1, h / 2), Grey(255)) << w;
        int previous = 0;
        for (int x = 0; x < w; ++x) {
            const Rgb c = p.at(x, h / 2);
            // Each column must be grey, no lower than the one before and one colour from top to
            // bottom; previous starts at 0, so the first column only needs to be grey.
            ASSERT_TRUE(c.r == c.g && c.g == c.b) << "screen " << w << ": column " << x << " is not grey";
            ASSERT_GE(c.r, previous) << "screen " << w << ": column " << x << " falls";
            ASSERT_TRUE(ColumnIs(p, x, c)) << "screen " << w;
            previous = c.r;
        }
    }
}

// --- Every pattern --------------------------------------------------------------

TEST(AllPatterns, EntirelyBlackWithEveryChannelOff)
{
    // Every pattern, and both grid line widths, each with all three channel masks at 0.
    const Drawing drawings[] = {
        {.pattern = render::PATTERN_GRID, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_GRID, .red = 0, .green = 0, .blue = 0, .thickLines = 1},
        {.pattern = render::PATTERN_GRID_CIRCLE, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_GRID_CIRCLE, .red = 0, .green = 0, .blue = 0, .thickLines = 1},
        {.pattern = render::PATTERN_BARS75, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_BARS100, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_BARS75_GREY, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_BARS75_RED, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_STEPS, .red = 0, .green = 0, .blue = 0},
        // Screen 1600: one ramp line on every column of the image.
        {.pattern = render::PATTERN_SAW, .screenWidth = 1600, .red = 0, .green = 0, .blue = 0},
        {.pattern = render::PATTERN_SWEEP, .screenWidth = 1600, .red = 0, .green = 0, .blue = 0},
    };
    for (const Drawing& d : drawings) {
        const Picture p = Render(d);
        // Every row of the canvas must be black from end to end: a pixel left kUntouched fails as
        // much as a coloured one, which is why the ramps use a screen width that puts a line on
        // every column.
        for (int y = 0; y < p.height(); ++y)
            ASSERT_TRUE(RowIs(p, y, kBlack)) << "pattern " << d.pattern << ", thick " << d.thickLines;
    }
}

}  // namespace
