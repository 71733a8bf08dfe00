// Pixel tests of the device-context layer.
#include "gdi/device_context.h"
#include "gdi/raster.h"
#include "gdi/windows1252.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using gdi::DeviceContext;
using gdi::Image;
using gdi::RGB;

constexpr gdi::Pixel kBlack = 0xFF000000u;
constexpr gdi::Pixel kWhite = 0xFFFFFFFFu;
constexpr gdi::Pixel kRed = 0xFFFF0000u;
constexpr gdi::Pixel kBlue = 0xFF0000FFu;

// A context drawing into `image`, with a solid pen and brush of its own.
struct Canvas {
    explicit Canvas(int w, int h) : image(w, h, kBlack), dc(image.buffer(), {w, h, 0}) {}
    Image image;
    DeviceContext dc;

    // Maps logical [0, lw) × [0, lh) onto the whole image, anisotropically.
    void Scale(int lw, int lh)
    {
        dc.SetMapMode(gdi::MM_ANISOTROPIC);
        dc.SetWindowExt(lw, lh);
        dc.SetViewportExt(image.width(), image.height());
    }
    // A pixel of the image, once everything drawn so far is written out.
    gdi::Pixel at(int x, int y)
    {
        dc.Flush();
        return image.at(x, y);
    }
    // Counts the pixels of one value in row y, or in column x.
    int CountRow(int y, gdi::Pixel v)
    {
        dc.Flush();
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += image.at(x, y) == v;
        return n;
    }
    int CountColumn(int x, gdi::Pixel v)
    {
        dc.Flush();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) n += image.at(x, y) == v;
        return n;
    }
};

TEST(Rectangle, LeavesOutRightAndBottomEdges)
{
    Canvas c(20, 20);
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 0, 0));
    gdi::Brush brush(RGB(0, 0, 255));
    c.dc.SelectObject(pen);
    c.dc.SelectObject(brush);
    c.dc.Rectangle(12, 15, 2, 3);  // corners in the other order
    EXPECT_EQ(c.at(2, 3), kRed);     // top-left corner is outline
    EXPECT_EQ(c.at(11, 14), kRed);   // last column and row drawn
    EXPECT_EQ(c.at(12, 10), kBlack); // right edge left out
    EXPECT_EQ(c.at(5, 15), kBlack);  // bottom edge left out
    EXPECT_EQ(c.at(3, 4), kBlue);    // inside in the brush
    EXPECT_EQ(c.at(10, 13), kBlue);
    EXPECT_EQ(c.CountRow(3, kRed), 10);
    EXPECT_EQ(c.CountColumn(2, kRed), 12);
    c.dc.SelectObject(gdi::BlackPen());
    c.dc.SelectObject(gdi::WhiteBrush());
}

TEST(Rectangle, ScaledMappingLeavesOutTheMappedEdges)
{
    // Logical 0..100 onto 50 pixels: the rectangle (10, 10)–(30, 30) covers
    // device pixels 5 to 14.
    Canvas c(50, 50);
    c.Scale(100, 100);
    gdi::Brush brush(RGB(255, 255, 255));
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 255, 255));
    c.dc.SelectObject(pen);
    c.dc.SelectObject(brush);
    c.dc.Rectangle(10, 10, 30, 30);
    EXPECT_EQ(c.CountRow(10, kWhite), 10);
    EXPECT_EQ(c.at(5, 5), kWhite);
    EXPECT_EQ(c.at(14, 14), kWhite);
    EXPECT_EQ(c.at(15, 10), kBlack);
    EXPECT_EQ(c.at(10, 15), kBlack);
    c.dc.SelectObject(gdi::BlackPen());
    c.dc.SelectObject(gdi::WhiteBrush());
}

// A figure's box, and why the case exists.
struct BoxCase {
    const char* why;
    int l, t, r, b;
};

class ThinRectangle : public testing::TestWithParam<BoxCase> {};

// Every pixel of a 1-pixel outline and its fill, compared with the box's own
// edges: outline on its first and last column and row, fill inside, nothing
// written outside the box or outside the buffer.
TEST_P(ThinRectangle, OutlineOnTheBoxEdgesAndFillInside)
{
    const BoxCase& t = GetParam();
    constexpr int kW = 32, kH = 24, kPad = 4;
    constexpr gdi::Pixel kOutside = 0xFF123456u;
    Image outer(kW + 2 * kPad, kH + 2 * kPad, kOutside);
    gdi::PixelBuffer inner{outer.buffer().row(kPad) + kPad, kW, kH, kW + 2 * kPad};
    {
        DeviceContext dc(inner, {kW, kH, 0});
        gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 0, 0));
        gdi::Brush brush(RGB(0, 0, 255));
        dc.SelectObject(pen);
        dc.SelectObject(brush);
        dc.Rectangle(t.l, t.t, t.r, t.b);
        dc.SelectObject(gdi::BlackPen());
        dc.SelectObject(gdi::WhiteBrush());
    }
    const auto in = [](int v, long long lo, long long hi) { return v >= lo && v < hi; };
    for (int y = 0; y < outer.height(); ++y)
        for (int x = 0; x < outer.width(); ++x) {
            const int dx = x - kPad, dy = y - kPad;
            gdi::Pixel expected = kOutside;
            if (in(dx, 0, kW) && in(dy, 0, kH) && in(dx, t.l, t.r) && in(dy, t.t, t.b)) {
                const bool edge = dx == t.l || dx == t.r - 1LL || dy == t.t || dy == t.b - 1LL;
                expected = edge ? kRed : kBlue;
            }
            ASSERT_EQ(outer.at(x, y), expected) << t.why << " at " << dx << "," << dy;
        }
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndClipping, ThinRectangle,
    testing::Values(BoxCase{"one pixel: outline only", 3, 4, 4, 5},
                    BoxCase{"two by two: outline only", 3, 4, 5, 6},
                    BoxCase{"one column", 3, 2, 4, 9},
                    BoxCase{"one row", 2, 3, 9, 4},
                    BoxCase{"three by three: one fill pixel", 3, 4, 6, 7},
                    BoxCase{"left and top edges off the buffer", -3, -3, 5, 6},
                    BoxCase{"right and bottom edges off the buffer", 26, 19, 40, 30},
                    BoxCase{"right and bottom edges on the buffer's last pixel", 20, 10, 32, 24},
                    BoxCase{"all edges off the buffer", -5, -5, 40, 30},
                    BoxCase{"extreme ints", INT_MIN, INT_MIN, INT_MAX, INT_MAX}));

struct LineCase {
    const char* why;
    gdi::Point from, to;
    gdi::Point firstDrawn, lastDrawn, leftOut;
    int pixels;
};

class LineEnds : public testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, EndPointIsLeftOutAndBecomesTheCurrentPosition)
{
    const LineCase& t = GetParam();
    Canvas c(30, 30);
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 255, 255));
    c.dc.SelectObject(pen);
    c.dc.MoveTo(t.from.x, t.from.y);
    c.dc.LineTo(t.to.x, t.to.y);
    EXPECT_EQ(c.at(t.firstDrawn.x, t.firstDrawn.y), kWhite) << t.why;
    EXPECT_EQ(c.at(t.lastDrawn.x, t.lastDrawn.y), kWhite) << t.why;
    EXPECT_EQ(c.at(t.leftOut.x, t.leftOut.y), kBlack) << t.why;
    int total = 0;
    for (int y = 0; y < 30; ++y) total += c.CountRow(y, kWhite);
    EXPECT_EQ(total, t.pixels) << t.why;
    EXPECT_EQ(c.dc.currentPosition(), t.to);
    c.dc.SelectObject(gdi::BlackPen());
}

INSTANTIATE_TEST_SUITE_P(
    Directions, LineEnds,
    testing::Values(LineCase{"left to right", {2, 5}, {12, 5}, {2, 5}, {11, 5}, {12, 5}, 10},
                    LineCase{"right to left", {12, 5}, {2, 5}, {12, 5}, {3, 5}, {2, 5}, 10},
                    LineCase{"downwards", {4, 1}, {4, 21}, {4, 1}, {4, 20}, {4, 21}, 20},
                    LineCase{"upwards", {4, 21}, {4, 1}, {4, 21}, {4, 2}, {4, 1}, 20},
                    LineCase{"diagonal", {1, 1}, {11, 11}, {1, 1}, {10, 10}, {11, 11}, 10}));

TEST(Line, PathContinuesFromTheEndPoint)
{
    Canvas c(20, 20);
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 255, 255));
    c.dc.SelectObject(pen);
    c.dc.MoveTo(2, 2);
    c.dc.LineTo(10, 2);
    c.dc.LineTo(10, 10);
    c.dc.LineTo(2, 10);
    c.dc.LineTo(2, 2);
    // A closed square: every corner drawn once by the line leaving it.
    for (gdi::Point p : {gdi::Point{2, 2}, gdi::Point{10, 2}, gdi::Point{10, 10}, gdi::Point{2, 10}})
        EXPECT_EQ(c.at(p.x, p.y), kWhite);
    EXPECT_EQ(c.CountRow(2, kWhite), 9);
    c.dc.SelectObject(gdi::BlackPen());
}

TEST(Line, GatheredVerticalLinesGiveTheSamePixelsAsLinesDrawnOneByOne)
{
    // Vertical lines in many colours, over the same rows and over other rows,
    // on the same columns and with gaps, mixed with figures drawn over them.
    auto draw = [](Canvas& c, bool flushEach) {
        gdi::Pen pens[4] = {{gdi::PS_SOLID, 1, RGB(255, 0, 0)}, {gdi::PS_SOLID, 1, RGB(0, 255, 0)},
                            {gdi::PS_SOLID, 1, RGB(0, 0, 255)}, {gdi::PS_SOLID, 1, RGB(9, 9, 9)}};
        gdi::Brush brush(RGB(200, 100, 50));
        c.dc.SelectObject(brush);
        for (int i = 0; i < 40; ++i) {
            c.dc.SelectObject(pens[i % 4]);
            const int x = (i * 7) % 33;
            if (i % 9 == 0) c.dc.MoveTo(x, 20), c.dc.LineTo(x, 3);   // other rows, upwards
            else c.dc.MoveTo(x, 2), c.dc.LineTo(x, 28);              // the common rows
            if (flushEach) c.dc.Flush();
            if (i == 25) c.dc.Rectangle(5, 5, 15, 15);
        }
        c.dc.SelectObject(gdi::BlackPen());
        c.dc.SelectObject(gdi::WhiteBrush());
    };
    Canvas gathered(36, 30), oneByOne(36, 30);
    draw(gathered, false);
    draw(oneByOne, true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 36; ++x) ASSERT_EQ(gathered.at(x, y), oneByOne.at(x, y)) << x << "," << y;
    EXPECT_EQ(gathered.at(7, 27), kBlue) << "the last line on a column shows";
    EXPECT_EQ(gathered.at(7, 28), kBlack) << "end point left out";
}

TEST(Line, LinesInNeighbouringUnitsLeaveNoGapWhereAUnitIsWiderThanAPixel)
{
    // Two pixels a unit: lines at x = 10, 11 and 12 cover columns 20 to 24;
    // a lone line at 30, and lines two units apart, stay one pixel wide.
    Canvas c(100, 10);
    c.Scale(50, 5);
    gdi::Pen pens[3] = {{gdi::PS_SOLID, 0, RGB(255, 0, 0)}, {gdi::PS_SOLID, 0, RGB(0, 255, 0)},
                        {gdi::PS_SOLID, 0, RGB(0, 0, 255)}};
    const int units[] = {10, 11, 12, 30, 40, 42};
    for (int i = 0; i < 6; ++i) {
        c.dc.SelectObject(pens[i % 3]);
        c.dc.MoveTo(units[i], 0);
        c.dc.LineTo(units[i], 5);
    }
    c.dc.SelectObject(gdi::BlackPen());
    const gdi::Pixel expected[] = {kRed, kRed, 0xFF00FF00u, 0xFF00FF00u, kBlue};
    for (int x = 20; x <= 24; ++x) EXPECT_EQ(c.at(x, 5), expected[x - 20]) << x;
    EXPECT_EQ(c.at(19, 5), kBlack);
    EXPECT_EQ(c.at(25, 5), kBlack);
    EXPECT_EQ(c.CountRow(5, kBlack), 100 - 5 - 3);
    EXPECT_EQ(c.at(60, 5), kRed);
    EXPECT_EQ(c.at(81, 5), kBlack) << "units 40 and 42 are not neighbours";
}

// A line of the tables below: from (x0, y0) to (x1, y1) in a pen `width`
// logical units wide, in one of four colours.
struct LineSpec {
    int x0, y0, x1, y1;
    int width;
    char colour;  // 'R', 'G', 'B' or 'W'
};

gdi::COLORREF ColourOf(char c)
{
    switch (c) {
    case 'R': return RGB(255, 0, 0);
    case 'G': return RGB(0, 255, 0);
    case 'B': return RGB(0, 0, 255);
    default: return RGB(255, 255, 255);
    }
}

void DrawLines(DeviceContext& dc, const std::vector<LineSpec>& lines)
{
    for (const LineSpec& l : lines) {
        gdi::Pen pen(gdi::PS_SOLID, l.width, ColourOf(l.colour));
        dc.SelectObject(pen);
        dc.MoveTo(l.x0, l.y0);
        dc.LineTo(l.x1, l.y1);
        dc.SelectObject(gdi::BlackPen());
    }
}

// Where a unit is one pixel, the context adds nothing to what the raster
// draws for each line alone: lines in neighbouring units, vertical ones
// gathered and written row by row, wide ones split into body and caps, give
// exactly the pixels of the round pen swept along each line in turn.
TEST(Line, AtOnePixelPerUnitEveryLineIsThePenSweptAlongIt)
{
    std::vector<LineSpec> lines;
    const char colours[] = {'R', 'G', 'B', 'W'};
    int n = 0;
    for (int width : {1, 2, 3, 4, 5, 8, 9, 13}) {
        // Neighbouring rows and columns, both directions, over the same rows
        // and over others; short lines; lines off every edge.
        for (int i = 0; i < 6; ++i) {
            const char c = colours[n++ % 4];
            lines.push_back({20 + i, 10, 20 + i, 50 + (i % 2) * 7, width, c});
            lines.push_back({60 - i, 55, 60 - i, 12, width, colours[n % 4]});
            lines.push_back({5, 30 + i, 70, 30 + i, width, c});
            lines.push_back({75, 40 - i, 8, 40 - i, width, colours[(n + 1) % 4]});
        }
        for (int length : {0, 1, 2, 3}) lines.push_back({40, 20, 40, 20 + length, width, 'W'});
        lines.push_back({-3, -20, -3, 30, width, 'R'});
        lines.push_back({78, 50, 78, 90, width, 'G'});
        lines.push_back({30, -5, 30, 2, width, 'B'});
        lines.push_back({10, 10, 40, 33, width, 'W'});  // not along an axis
    }
    Image drawn(80, 64), swept(80, 64);
    {
        DeviceContext dc(drawn.buffer(), {80, 64, 0});
        DrawLines(dc, lines);
    }
    for (const LineSpec& l : lines)
        gdi::raster::Line(swept.buffer(), {l.x0, l.y0}, {l.x1, l.y1}, l.width,
                          gdi::ToPixel(ColourOf(l.colour)));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(drawn.at(x, y), swept.at(x, y)) << x << "," << y;
}

// The same for wide vertical lines, at every offset from the buffer's edges
// that reaches into a cap or the body, each drawn over a gathered line of the
// whole height: its caps show over that line even where its body lies
// outside the buffer.
TEST(Line, WideVerticalLineIsABodyAndTwoCapsAtEveryWidthAndEdge)
{
    for (int width : {2, 3, 4, 5, 6, 7, 8, 11, 16, 33, 64}) {
        for (int top = -width; top <= width; ++top) {
            for (int bottom : {top, top + 1, top + width, 30 - width / 2, 40}) {
                const int x = width / 2 - 1;
                Image drawn(40, 32), swept(40, 32);
                {
                    DeviceContext dc(drawn.buffer(), {40, 32, 0});
                    DrawLines(dc, {{x, 0, x, 31, width, 'R'}, {x, bottom, x, top, width, 'W'}});
                }
                gdi::raster::Line(swept.buffer(), {x, 0}, {x, 31}, width, kRed);
                gdi::raster::Line(swept.buffer(), {x, bottom}, {x, top}, width, kWhite);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 40; ++x)
                        ASSERT_EQ(drawn.at(x, y), swept.at(x, y))
                            << "width " << width << " rows " << top << " to " << bottom << " at " << x
                            << "," << y;
            }
        }
    }
}

struct RowGapCase {
    const char* why;
    int unitsAcross;  // logical width mapped onto the 40 columns
    std::vector<LineSpec> lines;
    bool rectangleBetween;  // a figure drawn after the first line
    int x;                  // the column checked
    std::string column;     // its pixels from row 0 down: '.' black, else the colour
};

void PrintTo(const RowGapCase& c, std::ostream* os) { *os << c.why; }

class RowGaps : public testing::TestWithParam<RowGapCase> {};

// Logical rows 0 to 10 onto 50 pixel rows: unit y lies on row 5y and is five
// rows tall. Lines in neighbouring rows that share columns leave no gap: the
// rows between them take the upper line. A lone line, and lines whose
// columns do not meet, keep their pen's width.
TEST_P(RowGaps, RowsBetweenNeighbouringLinesTakeTheUpperLine)
{
    const RowGapCase& t = GetParam();
    Canvas c(40, 50);
    c.Scale(t.unitsAcross, 10);
    gdi::Brush brush(RGB(0, 0, 0));
    c.dc.SelectObject(brush);
    for (std::size_t i = 0; i < t.lines.size(); ++i) {
        DrawLines(c.dc, {t.lines[i]});
        if (i == 0 && t.rectangleBetween) c.dc.Rectangle(0, 9, 1, 10);
    }
    c.dc.SelectObject(gdi::WhiteBrush());
    std::string column;
    for (int y = 0; y < 50; ++y) {
        const gdi::Pixel p = c.at(t.x, y);
        column += p == kBlack ? '.' : p == kRed ? 'R' : p == 0xFF00FF00u ? 'G' : p == kBlue ? 'B' : p == kWhite ? 'W' : '?';
    }
    EXPECT_EQ(column, t.column) << t.why;
}

const int kAcross = 40;  // one logical column per pixel
INSTANTIATE_TEST_SUITE_P(
    Scaled, RowGaps,
    testing::Values(
        RowGapCase{"drawn upwards, as the test card's bands are", kAcross,
                   {{0, 3, 40, 3, 1, 'B'}, {0, 2, 40, 2, 1, 'G'}, {0, 1, 40, 1, 1, 'R'}}, false, 20,
                   ".....RRRRRGGGGGB.................................."},
        RowGapCase{"drawn downwards", kAcross,
                   {{0, 1, 40, 1, 1, 'R'}, {0, 2, 40, 2, 1, 'G'}, {0, 3, 40, 3, 1, 'B'}}, false, 20,
                   ".....RRRRRGGGGGB.................................."},
        RowGapCase{"a figure drawn between the lines", kAcross,
                   {{0, 2, 40, 2, 1, 'G'}, {40, 1, 0, 1, 1, 'R'}}, true, 20,
                   ".....RRRRRG......................................."},
        RowGapCase{"lone lines, and lines two units apart", kAcross,
                   {{0, 1, 40, 1, 1, 'R'}, {0, 5, 40, 5, 1, 'G'}, {0, 7, 40, 7, 1, 'B'}}, false, 20,
                   ".....R...................G.........B.............."},
        RowGapCase{"neighbouring lines whose columns do not meet: the upper one alone", kAcross,
                   {{0, 1, 20, 1, 1, 'R'}, {21, 2, 40, 2, 1, 'G'}, {20, 3, 40, 3, 1, 'B'}}, false, 10,
                   ".....R............................................"},
        RowGapCase{"neighbouring lines whose columns do not meet: the lower ones", kAcross,
                   {{0, 1, 20, 1, 1, 'R'}, {21, 2, 40, 2, 1, 'G'}, {20, 3, 40, 3, 1, 'B'}}, false, 30,
                   "..........GGGGGB.................................."},
        RowGapCase{"2-pixel pens: the rows between the pens", 20,
                   {{0, 2, 20, 2, 1, 'G'}, {0, 1, 20, 1, 1, 'R'}, {0, 8, 20, 8, 1, 'W'}}, false, 20,
                   "....RRRRRGG............................WW........."}));

TEST(Line, AfterFlushANewDrawingStartsAndLinesNoLongerJoin)
{
    Canvas c(10, 50);
    c.Scale(10, 10);
    DrawLines(c.dc, {{0, 3, 10, 3, 1, 'B'}});
    c.dc.Flush();
    DrawLines(c.dc, {{0, 2, 10, 2, 1, 'R'}});
    EXPECT_EQ(c.CountColumn(5, kRed), 1);
    EXPECT_EQ(c.CountColumn(5, kBlue), 1);
}

TEST(Pen, WideSolidPenIsCentredWithRoundEnds)
{
    // An 8-pixel pen along y = 20 from x = 10 to 30 covers rows 16 to 23 and
    // reaches 4 pixels past each end in its middle rows.
    Canvas c(40, 40);
    gdi::Pen pen(gdi::PS_SOLID, 8, RGB(255, 255, 255));
    c.dc.SelectObject(pen);
    c.dc.MoveTo(10, 20);
    c.dc.LineTo(30, 20);
    EXPECT_EQ(c.CountColumn(20, kWhite), 8);
    EXPECT_EQ(c.at(20, 16), kWhite);
    EXPECT_EQ(c.at(20, 23), kWhite);
    EXPECT_EQ(c.at(20, 15), kBlack);
    EXPECT_EQ(c.at(20, 24), kBlack);
    EXPECT_EQ(c.at(6, 20), kWhite);
    EXPECT_EQ(c.at(33, 20), kWhite);
    EXPECT_EQ(c.at(5, 20), kBlack);
    EXPECT_EQ(c.at(34, 20), kBlack);
    EXPECT_EQ(c.at(6, 16), kBlack);  // the cap is round, not square
    c.dc.SelectObject(gdi::BlackPen());
}

TEST(Pen, WidthIsScaledByTheMappingAndNeverBelowOnePixel)
{
    Canvas c(100, 100);
    c.Scale(200, 200);  // half size
    gdi::Pen wide(gdi::PS_SOLID, 8, RGB(255, 255, 255));
    gdi::Pen thin(gdi::PS_SOLID, 1, RGB(255, 255, 255));
    c.dc.SelectObject(wide);
    c.dc.MoveTo(100, 40);
    c.dc.LineTo(100, 160);
    EXPECT_EQ(c.CountRow(50, kWhite), 4);
    c.dc.SelectObject(thin);
    c.dc.MoveTo(20, 100);
    c.dc.LineTo(60, 100);
    EXPECT_EQ(c.CountColumn(20, kWhite), 1);
    c.dc.SelectObject(gdi::BlackPen());
}

TEST(Pen, InsideFrameKeepsAWideOutlineInsideTheBox)
{
    Canvas c(60, 60);
    gdi::Brush brush(RGB(0, 0, 255));
    c.dc.SelectObject(brush);
    gdi::Pen inside(gdi::PS_INSIDEFRAME, 8, RGB(255, 0, 0));
    c.dc.SelectObject(inside);
    c.dc.Rectangle(10, 10, 50, 50);
    EXPECT_EQ(c.at(9, 30), kBlack);
    EXPECT_EQ(c.at(10, 30), kRed);
    EXPECT_EQ(c.at(17, 30), kRed);
    EXPECT_EQ(c.at(18, 30), kBlue);
    EXPECT_EQ(c.at(41, 30), kBlue);
    EXPECT_EQ(c.at(42, 30), kRed);
    EXPECT_EQ(c.at(49, 30), kRed);
    EXPECT_EQ(c.at(50, 30), kBlack);
    EXPECT_EQ(c.CountRow(30, kRed), 16);

    // The same box with a centred pen: the outline straddles the edge.
    Canvas d(60, 60);
    gdi::Pen centred(gdi::PS_SOLID, 8, RGB(255, 0, 0));
    d.dc.SelectObject(brush);
    d.dc.SelectObject(centred);
    d.dc.Rectangle(10, 10, 50, 50);
    EXPECT_EQ(d.at(6, 30), kRed);
    EXPECT_EQ(d.at(5, 30), kBlack);
    EXPECT_EQ(d.at(13, 30), kRed);
    EXPECT_EQ(d.at(14, 30), kBlue);
    EXPECT_EQ(d.at(52, 30), kRed);
    EXPECT_EQ(d.at(53, 30), kBlack);
    c.dc.SelectObject(gdi::BlackPen());
    c.dc.SelectObject(gdi::WhiteBrush());
    d.dc.SelectObject(gdi::BlackPen());
    d.dc.SelectObject(gdi::WhiteBrush());
}

TEST(Ellipse, InscribedInTheBoxWithoutItsRightAndBottomEdges)
{
    Canvas c(40, 40);
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 0, 0));
    gdi::Brush brush(RGB(0, 0, 255));
    c.dc.SelectObject(pen);
    c.dc.SelectObject(brush);
    c.dc.Ellipse(30, 30, 10, 10);
    // Extreme points of a 20-pixel circle in [10, 30).
    EXPECT_EQ(c.at(10, 19), kRed);
    EXPECT_EQ(c.at(10, 20), kRed);
    EXPECT_EQ(c.at(29, 19), kRed);
    EXPECT_EQ(c.at(19, 10), kRed);
    EXPECT_EQ(c.at(19, 29), kRed);
    EXPECT_EQ(c.at(9, 19), kBlack);
    EXPECT_EQ(c.at(30, 19), kBlack);
    EXPECT_EQ(c.at(19, 30), kBlack);
    EXPECT_EQ(c.at(10, 10), kBlack);  // corner of the box is outside
    EXPECT_EQ(c.at(20, 20), kBlue);
    // The outline is closed: every row of the circle starts and ends in it.
    for (int y = 10; y < 30; ++y) {
        int first = 0;
        while (first < 40 && c.at(first, y) == kBlack) ++first;
        int last = 39;
        while (last >= 0 && c.at(last, y) == kBlack) --last;
        ASSERT_LT(first, 40) << "row " << y;
        EXPECT_EQ(c.at(first, y), kRed) << "row " << y;
        EXPECT_EQ(c.at(last, y), kRed) << "row " << y;
        EXPECT_EQ(first + last, 39) << "row " << y << " is symmetric";
    }
    c.dc.SelectObject(gdi::BlackPen());
    c.dc.SelectObject(gdi::WhiteBrush());
}

TEST(Mapping, IdentityAtTheCanvasExtents)
{
    gdi::Mapping m;
    m.SetMapMode(gdi::MM_ANISOTROPIC);
    m.SetWindowExt({3199, 2399});
    m.SetViewportExt({3199, 2399});
    for (int v : {0, 1, 1599, 1600, 2398, 3198, 3199}) EXPECT_EQ(m.ToDeviceX(v), v);
    for (int v : {0, 1, 1199, 2398, 2399}) EXPECT_EQ(m.ToDeviceY(v), v);
}

TEST(Mapping, RoundsToTheNearestPixel)
{
    gdi::Mapping m;
    m.SetMapMode(gdi::MM_ANISOTROPIC);
    m.SetWindowExt({3199, 2399});
    m.SetViewportExt({1920, 1080});
    EXPECT_EQ(m.ToDeviceX(3199), 1920);
    EXPECT_EQ(m.ToDeviceX(1600), 960);   // 960.30
    EXPECT_EQ(m.ToDeviceX(5), 3);        // 3.0009
    EXPECT_EQ(m.ToDeviceY(1190), 536);   // 535.72
    EXPECT_EQ(m.ToDeviceX(-5), -3);
}

TEST(Mapping, IsotropicShrinksTheWiderViewport)
{
    gdi::Mapping wide;
    wide.SetMapMode(gdi::MM_ISOTROPIC);
    wide.SetWindowExt({3199, 2399});
    wide.SetViewportExt({800, 400});
    EXPECT_EQ(wide.viewportExt(), (gdi::Size{533, 400}));
    EXPECT_EQ(wide.ToDeviceX(3199), 533);
    EXPECT_EQ(wide.ToDeviceY(2399), 400);

    gdi::Mapping tall;
    tall.SetMapMode(gdi::MM_ISOTROPIC);
    tall.SetWindowExt({3199, 2399});
    tall.SetViewportExt({400, 800});
    EXPECT_EQ(tall.viewportExt(), (gdi::Size{400, 300}));

    gdi::Mapping text;  // MM_TEXT ignores extents
    text.SetWindowExt({10, 10});
    text.SetViewportExt({20, 20});
    EXPECT_EQ(text.ToDeviceX(7), 7);
}

TEST(Mapping, IsotropicLetterboxLeavesTheRestUntouched)
{
    Canvas c(80, 40);
    c.dc.SetMapMode(gdi::MM_ISOTROPIC);
    c.dc.SetWindowExt(3199, 2399);
    c.dc.SetViewportExt(80, 40);
    gdi::Pen pen(gdi::PS_SOLID, 1, RGB(255, 255, 255));
    gdi::Brush brush(RGB(255, 255, 255));
    c.dc.SelectObject(pen);
    c.dc.SelectObject(brush);
    c.dc.Rectangle(0, 0, 3199, 2399);
    EXPECT_EQ(c.CountRow(20, kWhite), 53);  // 40 × 3199 / 2399 = 53.3
    EXPECT_EQ(c.at(53, 20), kBlack);
    EXPECT_EQ(c.CountColumn(10, kWhite), 40);
    c.dc.SelectObject(gdi::BlackPen());
    c.dc.SelectObject(gdi::WhiteBrush());
}

TEST(Text, CellsAreFilledWithTheBackgroundAndGlyphsAreMonochrome)
{
    Canvas c(400, 100);
    gdi::Font font;
    ASSERT_TRUE(font.CreateFontA(40, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, gdi::FF_SWISS, "Arial"));
    ASSERT_NE(font.face(), nullptr) << "no face for Arial: is fonts-liberation2 installed?";
    c.dc.SelectObject(font);
    c.dc.SetTextColor(RGB(255, 255, 255));
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.TextOut(10, 20, "Hello");
    int white = 0, blue = 0, other = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x) {
            const gdi::Pixel p = c.at(x, y);
            if (p == kWhite) ++white;
            else if (p == kBlue) ++blue;
            else if (p != kBlack) ++other;
        }
    EXPECT_GT(white, 100);
    EXPECT_EQ(other, 0) << "text is never antialiased";
    // The cell: 40 rows from y = 20, starting at x = 10; nothing above or left.
    EXPECT_EQ(c.at(10, 20), kBlue);
    EXPECT_EQ(c.at(10, 59), kBlue);
    EXPECT_EQ(c.at(10, 60), kBlack);
    EXPECT_EQ(c.at(10, 19), kBlack);
    EXPECT_EQ(c.at(9, 30), kBlack);
    EXPECT_EQ(c.CountColumn(10, kBlue), 40);
    c.dc.SelectObject(gdi::SystemFont());
}

TEST(Text, LongTextStopsAtTheRightEdgeAndEmptyTextDrawsNothing)
{
    Canvas c(200, 60);
    gdi::Font font;
    font.CreateFontA(30, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, gdi::FF_SWISS, "Arial");
    c.dc.SelectObject(font);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.TextOut(10, 10, "");
    EXPECT_EQ(c.CountRow(20, kBlue), 0);
    c.dc.SetTextColor(RGB(255, 0, 0));
    c.dc.TextOut(10, 10, std::string(1'000'000, 'W'));
    // Row 11 lies in the cells above the glyphs' tops: background from the
    // starting point to the right edge, nothing before it.
    EXPECT_EQ(c.CountRow(11, kBlue), 190);
    EXPECT_EQ(c.at(9, 11), kBlack);
    EXPECT_GT(c.CountRow(30, kRed), 20) << "the glyphs are drawn";
    c.dc.SelectObject(gdi::SystemFont());
}

TEST(Text, HeightFollowsTheMappingsVerticalScale)
{
    Canvas c(300, 100);
    c.Scale(600, 200);  // half size
    gdi::Font font;
    font.CreateFontA(60, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, gdi::FF_SWISS, "Arial");
    c.dc.SelectObject(font);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.SetTextColor(RGB(255, 0, 0));
    c.dc.TextOut(20, 20, "A");
    EXPECT_EQ(c.CountColumn(10, kBlue) + c.CountColumn(10, kRed), 30);
    EXPECT_EQ(c.at(10, 10), kBlue);
    c.dc.SelectObject(gdi::SystemFont());
}

class Clipping : public testing::TestWithParam<BoxCase> {};

TEST_P(Clipping, NothingIsWrittenOutsideTheBuffer)
{
    // The image sits inside a larger block whose border must stay untouched.
    const BoxCase& t = GetParam();
    constexpr int kW = 32, kH = 24, kPad = 8;
    Image outer(kW + 2 * kPad, kH + 2 * kPad, 0xFF123456u);
    gdi::PixelBuffer inner{outer.buffer().row(kPad) + kPad, kW, kH, kW + 2 * kPad};
    {
        DeviceContext dc(inner, {kW, kH, 0});
        gdi::Pen pen(gdi::PS_SOLID, 8, RGB(255, 255, 255));
        gdi::Brush brush(RGB(255, 0, 0));
        dc.SelectObject(pen);
        dc.SelectObject(brush);
        dc.Rectangle(t.l, t.t, t.r, t.b);
        dc.Ellipse(t.l, t.t, t.r, t.b);
        dc.MoveTo(t.l, t.t);
        dc.LineTo(t.r, t.b);
        dc.LineTo(t.l, t.b);
        gdi::Pen thin(gdi::PS_SOLID, 1, RGB(0, 255, 0));
        dc.SelectObject(thin);
        dc.LineTo(t.r, t.t);
        dc.TextOut(t.l, t.t, "Clip");
        dc.SelectObject(gdi::BlackPen());
        dc.SelectObject(gdi::WhiteBrush());
    }
    for (int y = 0; y < outer.height(); ++y)
        for (int x = 0; x < outer.width(); ++x) {
            const bool inside = x >= kPad && x < kPad + kW && y >= kPad && y < kPad + kH;
            if (!inside) {
                ASSERT_EQ(outer.at(x, y), 0xFF123456u) << t.why << " at " << x << "," << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(
    FarAndDegenerate, Clipping,
    testing::Values(BoxCase{"straddling every edge", -10, -10, 40, 30},
                    BoxCase{"far outside", -100000, -100000, 100000, 100000},
                    BoxCase{"extreme ints", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                    BoxCase{"negative only", -50, -50, -1, -1},
                    BoxCase{"empty box", 5, 5, 5, 5},
                    BoxCase{"one pixel", 31, 23, 32, 24}));

TEST(Objects, SelectReturnsThePreviousAndCountsLiveObjects)
{
    const gdi::LiveObjects before = gdi::GetLiveObjects();
    Image image(4, 4);
    {
        DeviceContext dc(image.buffer(), {4, 4, 0});
        gdi::Pen a(gdi::PS_SOLID, 1, RGB(1, 2, 3));
        gdi::Pen b(gdi::PS_INSIDEFRAME, 2, RGB(4, 5, 6));
        gdi::Brush brush(RGB(7, 8, 9));
        gdi::Font font;
        font.CreateFontA(10, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x20, "Arial");
        EXPECT_EQ(gdi::GetLiveObjects().pens, before.pens + 2);
        EXPECT_EQ(gdi::GetLiveObjects().brushes, before.brushes + 1);
        EXPECT_EQ(gdi::GetLiveObjects().fonts, before.fonts + 1);

        EXPECT_EQ(dc.SelectObject(a), &gdi::BlackPen());
        EXPECT_EQ(dc.SelectObject(b), &a);
        EXPECT_EQ(dc.SelectObject(brush), &gdi::WhiteBrush());
        EXPECT_EQ(dc.SelectObject(font), &gdi::SystemFont());
        EXPECT_FALSE(b.DeleteObject()) << "a selected pen is not deleted";
        gdi::Pen empty;
        EXPECT_EQ(dc.SelectObject(empty), nullptr);
        EXPECT_FALSE(empty.CreatePen(3, 1, 0)) << "unknown style";
        dc.SelectObject(gdi::BlackPen());
        dc.SelectObject(gdi::WhiteBrush());
        dc.SelectObject(gdi::SystemFont());
        EXPECT_TRUE(b.DeleteObject());
        EXPECT_EQ(gdi::GetLiveObjects().pens, before.pens + 1);
    }
    EXPECT_EQ(gdi::GetLiveObjects(), before);
}

TEST(Objects, ScreenMetricsAndPaletteSizeAreWhatTheContextWasMadeWith)
{
    Image image(2, 2);
    DeviceContext dc(image.buffer(), {1024, 768, 256});
    EXPECT_EQ(dc.GetSystemMetrics(gdi::SM_CXSCREEN), 1024);
    EXPECT_EQ(dc.GetSystemMetrics(gdi::SM_CYSCREEN), 768);
    EXPECT_EQ(dc.GetDeviceCaps(gdi::SIZEPALETTE), 256);
}

TEST(Windows1252, EveryByteRoundTripsThroughUnicode)
{
    for (int b = 0; b < 256; ++b) {
        const char32_t c = gdi::Windows1252ToUnicode(static_cast<unsigned char>(b));
        const auto back = gdi::UnicodeToWindows1252(c);
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b);
    }
    EXPECT_EQ(gdi::Windows1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(gdi::Windows1252ToUnicode(0xA9), U'\u00A9');
    EXPECT_EQ(gdi::Windows1252ToUnicode(0x81), U'\u0081');
    EXPECT_FALSE(gdi::UnicodeToWindows1252(U'\u0100').has_value());
    EXPECT_EQ(gdi::Utf8ToWindows1252("\xC2\xA9 \xE2\x82\xAC"), std::string("\xA9 \x80"));
    EXPECT_FALSE(gdi::Utf8ToWindows1252("\xE2\x82").has_value()) << "cut short";
    EXPECT_FALSE(gdi::Utf8ToWindows1252("\xC0\xA9").has_value()) << "overlong";
    EXPECT_FALSE(gdi::Utf8ToWindows1252("\xE6\x97\xA5").has_value()) << "not in the code page";
    EXPECT_EQ(gdi::Windows1252ToUtf8("\xA9\x80"), "\xC2\xA9\xE2\x82\xAC");
}

TEST(Windows1252, FromUtf16MarksWhatItCannotHold)
{
    EXPECT_EQ(gdi::Utf16ToWindows1252(u"\u00A9Vorandelkisto"), "\xA9Vorandelkisto");
    EXPECT_EQ(gdi::Utf16ToWindows1252(u"\u20AC\u0178\u0081"), "\x80\x9F\x81");
    EXPECT_EQ(gdi::Utf16ToWindows1252(u"a\u4E2Db\U0001F600c"), "a?b?c") << "a surrogate pair is one character";
    const char16_t unpaired[] = {u'x', 0xD800, u'y', 0xDC00, 0xD83D};
    EXPECT_EQ(gdi::Utf16ToWindows1252(std::u16string_view(unpaired, 5)), "x?y??");
    EXPECT_EQ(gdi::Utf16ToWindows1252(u""), "");
}

}  // namespace
