// The exactness check's comparison and report, on small pictures made here.
#include "check/comparison.h"
#include "check/report.h"
#include "check/result_picture.h"
#include "gdi/pixel_buffer.h"
#include "render/extras.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using check::Compare;
using check::Difference;

gdi::Image Picture(int width, int height, const std::function<gdi::Pixel(int, int)>& pixel)
{
    gdi::Image image(width, height);
    gdi::PixelBuffer buffer = image.buffer();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) buffer.row(y)[x] = pixel(x, y);
    return image;
}

check::Pixels View(const gdi::Image& image)
{
    return {image.data(), image.width(), image.height(), image.width()};
}

// A picture in which every pixel differs from its neighbours.
gdi::Pixel Distinct(int x, int y) { return 0xFF000000u | static_cast<gdi::Pixel>(x * 7 + y * 1009); }

gdi::Image Checkerboard(int width, int height)
{
    gdi::Image image(width, height);
    render::DrawCheckerboard(image.buffer(), 1, {});
    return image;
}

TEST(CheckComparison, TheSamePicturesAreExact)
{
    const gdi::Image drawn = Checkerboard(16, 9);
    const gdi::Image grab = Checkerboard(16, 9);
    const check::Comparison result = Compare(View(drawn), View(grab));
    EXPECT_TRUE(result.exact());
    EXPECT_EQ(result.differing, 0);
    EXPECT_EQ(result.compared, 144);
}

TEST(CheckComparison, TheTopByteIsNotCompared)
{
    const gdi::Image drawn = Picture(4, 4, Distinct);
    const gdi::Image grab = Picture(4, 4, [](int x, int y) { return Distinct(x, y) & 0x00FFFFFFu; });
    EXPECT_TRUE(Compare(View(drawn), View(grab)).exact());
}

TEST(CheckComparison, AResampledCheckerboardHasBlurredEdges)
{
    const gdi::Image drawn = Checkerboard(20, 10);
    // Resampling averages each square with its neighbours: grey, with the
    // border a little lighter or darker.
    const gdi::Image grab = Picture(20, 10, [](int x, int y) { return (x + y) % 3 ? 0xFF808080u : 0xFF7F7F7Fu; });
    const check::Comparison result = Compare(View(drawn), View(grab));
    EXPECT_EQ(result.kind, Difference::BlurredEdges);
    EXPECT_EQ(result.differing, 200);
    EXPECT_EQ(result.compared, 200);
}

TEST(CheckComparison, AShiftedColumnIsFoundWithTheColumnItStartsAt)
{
    const gdi::Image drawn = Picture(12, 6, Distinct);
    // From column 5 on, each column shows the one left of it: a column
    // repeated, the last one dropped.
    const gdi::Image grab = Picture(12, 6, [](int x, int y) { return Distinct(x >= 5 ? x - 1 : x, y); });
    const check::Comparison result = Compare(View(drawn), View(grab));
    EXPECT_EQ(result.kind, Difference::ShiftedColumn);
    EXPECT_EQ(result.from, 5);
    EXPECT_EQ(result.differing, 7 * 6);
    // The other way: a column dropped, the rest a column to the left.
    const gdi::Image dropped = Picture(12, 6, [](int x, int y) { return Distinct(x >= 3 && x < 11 ? x + 1 : x, y); });
    EXPECT_EQ(Compare(View(drawn), View(dropped)).kind, Difference::ShiftedColumn);
    EXPECT_EQ(Compare(View(drawn), View(dropped)).from, 3);
}

TEST(CheckComparison, AShiftedColumnLeavesTheLastColumnToTheDesktop)
{
    // As mutter 43 shows a full-screen picture at GNOME's 175 % on 1920 x
    // 1080: from the middle on a column to the right, and the monitor's last
    // column, which the picture no longer covers, black.
    const gdi::Image drawn = Checkerboard(12, 6);
    const gdi::Image shifted = Picture(12, 6, [&drawn](int x, int y) {
        if (x == 11) return 0xFF000000u;
        return drawn.data()[y * 12 + (x >= 6 ? x - 1 : x)];
    });
    const check::Comparison result = Compare(View(drawn), View(shifted));
    EXPECT_EQ(result.kind, Difference::ShiftedColumn);
    EXPECT_EQ(result.from, 6);
    EXPECT_EQ(result.differing, 5 * 6 + 3);
}

TEST(CheckComparison, AShiftedRowIsFound)
{
    const gdi::Image drawn = Picture(6, 12, Distinct);
    const gdi::Image grab = Picture(6, 12, [](int x, int y) { return Distinct(x, y >= 8 ? y - 1 : y); });
    const check::Comparison result = Compare(View(drawn), View(grab));
    EXPECT_EQ(result.kind, Difference::ShiftedRow);
    EXPECT_EQ(result.from, 8);
    EXPECT_EQ(result.differing, 4 * 6);
}

TEST(CheckComparison, ASizeThatDiffersCountsOnlyTheCoveredPixels)
{
    // The monitor is a row taller than the picture drawn: the rows both
    // have are compared, and the result is never exact.
    const gdi::Image short_ = Checkerboard(10, 9);
    const gdi::Image grab = Checkerboard(10, 10);
    check::Comparison result = Compare(View(short_), View(grab));
    EXPECT_EQ(result.kind, Difference::Size);
    EXPECT_EQ(result.differing, 0);
    EXPECT_EQ(result.compared, 90);
    // A picture larger than the monitor: what lies beyond it is not
    // compared, and every pixel of the monitor arrived.
    const gdi::Image drawn = Checkerboard(11, 10);
    result = Compare(View(drawn), View(grab));
    EXPECT_TRUE(result.exact());
    EXPECT_EQ(result.compared, 100);
    // A window one pixel off the monitor's corner: the board it covers
    // shows with every pixel inverted.
    const gdi::Image monitor = Checkerboard(10, 10);
    result = Compare(View(drawn), View(monitor), 1, 0);
    EXPECT_EQ(result.kind, Difference::Size);
    EXPECT_EQ(result.compared, 90);
    EXPECT_EQ(result.differing, 90);
}

TEST(CheckComparison, OtherColoursAreNeitherBlurredNorShifted)
{
    const gdi::Image drawn = Picture(8, 8, [](int, int) { return 0xFF3C3C3Cu; });
    // What a 16-bit display makes of a grey, in one corner.
    const gdi::Image grab = Picture(8, 8, [](int x, int y) { return x < 2 && y < 2 ? 0xFF393C39u : 0xFF3C3C3Cu; });
    const check::Comparison result = Compare(View(drawn), View(grab));
    EXPECT_EQ(result.kind, Difference::Colours);
    EXPECT_EQ(result.differing, 4);
}

TEST(CheckComparison, ThePictureOfTheDifferencesMarksEachPixel)
{
    // A 3 x 2 picture drawn at (1, 0) of a 4 x 2 grab, one pixel changed.
    const gdi::Image drawn = Picture(3, 2, [](int, int) { return 0xFF8080FFu; });
    const gdi::Image grab = Picture(4, 2, [](int x, int y) { return x == 2 && y == 1 ? 0xFF000000u : 0xFF8080FFu; });
    const gdi::Image picture = check::DifferencePicture(View(drawn), View(grab), 1, 0);
    ASSERT_EQ(picture.width(), 4);
    ASSERT_EQ(picture.height(), 2);
    EXPECT_EQ(picture.at(0, 0), 0xFF0000FFu);  // not covered
    EXPECT_EQ(picture.at(1, 0), 0xFF20203Fu);  // arrived, darkened
    EXPECT_EQ(picture.at(2, 1), 0xFFFF0000u);  // differs
}

TEST(CheckReport, LinesAsTheTerminalShowsThem)
{
    const check::Monitor monitor{"HDMI-1", 2880, 1800, 1.75, "mutter"};
    check::Comparison result;
    result.compared = 5184000;
    EXPECT_EQ(check::ResultLine(monitor, result),
              "HDMI-1 (2880 \u00d7 1800, scale 1.75, mutter): exact, 0 of 5,184,000 pixels differ");
    EXPECT_EQ(check::AdviceLine(result, {2880, 1800}, {2880, 1800}, {2880, 1800}), "");
    result.differing = 144423;
    result.kind = Difference::BlurredEdges;
    EXPECT_EQ(check::ResultLine(monitor, result),
              "HDMI-1 (2880 \u00d7 1800, scale 1.75, mutter): not exact, 144,423 of 5,184,000 pixels differ");
    EXPECT_EQ(check::AdviceLine(result, {2880, 1800}, {2880, 1800}, {2880, 1800}),
              "Blurred edges: the desktop resamples the picture. Set the display's scale to 100 % or "
              "200 %, or use a native Wayland session rather than Xwayland.");
    result.kind = Difference::ShiftedColumn;
    result.from = 960;
    EXPECT_EQ(check::AdviceLine(result, {1920, 1080}, {1920, 1080}, {1920, 1080}).rfind("A shifted column: from column 960 on", 0), 0u);
    result.kind = Difference::Size;
    EXPECT_EQ(check::AdviceLine(result, {2000, 1250}, {2000, 1249}, {2000, 1250})
                  .rfind("A size that differs: the monitor has 2000 \u00d7 1250 pixels, the program drew "
                         "2000 \u00d7 1249 and the desktop's picture is 2000 \u00d7 1250",
                         0),
              0u);
}

TEST(CheckReport, NumbersAndScales)
{
    const struct {
        long long number;
        const char* text;
    } numbers[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {19202, "19,202"}, {5184000, "5,184,000"},
                   {1234567890123, "1,234,567,890,123"}};
    for (const auto& n : numbers) EXPECT_EQ(check::WithThousands(n.number), n.text);
    const struct {
        double scale;
        const char* text;
    } scales[] = {{1, "1"}, {1.25, "1.25"}, {1.5, "1.5"}, {2, "2"}, {1.74757, "1.75"}, {1.73913, "1.74"}};
    for (const auto& s : scales) EXPECT_EQ(check::ScaleText(s.scale), s.text);
}

TEST(CheckResultPicture, TheResultShowsInTheMiddleOverThePattern)
{
    gdi::Image picture = Checkerboard(800, 450);
    const gdi::Image before = Checkerboard(800, 450);
    check::DrawResult(picture.buffer(),
                      {"Virtual-1 (800 \u00d7 450, scale 1, X11): exact, 0 of 360,000 pixels differ"});
    // The corners keep the pattern; the middle is the black box with white
    // text in it.
    for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {0, 449}, {799, 449}})
        EXPECT_EQ(picture.at(x, y), before.at(x, y));
    int black = 0, white = 0;
    for (int x = 0; x < 800; ++x) {
        for (int y = 215; y < 235; ++y) {
            black += picture.at(x, y) == 0xFF000000u;
            white += picture.at(x, y) == 0xFFFFFFFFu;
        }
    }
    EXPECT_GT(black, white);
    EXPECT_GT(white, 200);
    // A picture too small for text is left as it is.
    gdi::Image tiny = Checkerboard(20, 10);
    check::DrawResult(tiny.buffer(), {"a line far too long for twenty pixels"});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(tiny.at(x, y), Checkerboard(20, 10).at(x, y));
}

}  // namespace
