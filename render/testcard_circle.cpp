// The test card's circle: its bands, drawn one canvas row at a time, the
// rectangles inside them and the five frequency gratings.
#include "render/testcard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace render::testcard {
namespace {

// Where a canvas row crosses the circle.
struct RowSpan {
    double radicand;  // 1080² − (y − 1190)²; negative outside the circle
    double root;      // its square root
    int xl = 0;       // 1600 − root, truncated (0 where the radicand is negative)
    int xr = 0;       // 1600 + root, truncated (0 where the radicand is negative)
};

RowSpan RowSpanAt(int y)
{
    const int dy = y - kCentreY;
    RowSpan span;
    span.radicand = static_cast<double>(1166400 - dy * dy);  // 1166400 = 1080²
    span.root = std::sqrt(span.radicand);
    if (span.radicand >= 0.0) {
        span.xl = static_cast<int>(kCentreX - span.root);
        span.xr = static_cast<int>(kCentreX + span.root);
    }
    return span;
}

struct Rect {
    int left, top, right, bottom;
};

struct ColouredRect {
    Colour colour;
    Rect rect;
};

// A rectangle in the colour's brush and pen, then a line with the same pen
// along its bottom edge: the row that the rectangle itself leaves out.
void RectangleWithBottomRow(PatternContext& pc, Colour colour, const Rect& r)
{
    pc.SelectBrushAndPen(colour);
    pc.dc.Rectangle(r.left, r.top, r.right, r.bottom);
    pc.Line(r.left, r.bottom, r.right, r.bottom);
}

// The last step is 362 units wide and covers the inner end of the grey-step
// band's white part, which reaches in to x = 2300.
constexpr ColouredRect kGreySteps[] = {
    {Colour::Grey20, {880, 1640, 1240, 1820}},
    {Colour::Grey40, {1240, 1640, 1600, 1820}},
    {Colour::Grey60, {1600, 1640, 1960, 1820}},
    {Colour::Grey80, {1960, 1640, 2322, 1820}},
};

// Each bar is 365 units wide and overlapped by 5 units by the next, so the
// bars show their colour change at 1240, 1600 and 1960; the last one runs
// over the inner end of the Blue75 part, which reaches in to x = 2300.
constexpr ColouredRect kColourBars[] = {
    {Colour::Cyan75,    {880, 740, 1245, 1100}},
    {Colour::Green75,   {1240, 740, 1605, 1100}},
    {Colour::Magenta75, {1600, 740, 1965, 1100}},
    {Colour::Red75,     {1960, 740, 2325, 1100}},
};

// The five gratings: adjacent bands of 360 units, each with its frequency k
// in radians per canvas unit (π × cycles across the band / 180).
struct GratingBand {
    int start;  // S
    int end;    // E
    double k;
};
constexpr GratingBand kGratingBands[] = {
    {700, 1060, 0.07930776121062233},   //  4.544 cycles
    {1060, 1420, 0.1787915285742991},   // 10.244 cycles
    {1420, 1780, 0.2775771642371782},   // 15.904 cycles
    {1780, 2140, 0.37671186575045607},  // 21.584 cycles
    {2140, 2500, 0.475846567263734},    // 27.264 cycles
};
// 3π/2: the first band starts at black.
constexpr double kFirstPhase = 4.71238898038469;

// The first line index at canvas x: x · lineCount / 3199, product first, the
// fraction dropped. The product is taken in 64 bits so that no screen width
// can overflow it; the quotient is below lineCount and fits in 32 bits.
std::int32_t GratingIndex(int x, std::int32_t lineCount)
{
    return static_cast<std::int32_t>(std::int64_t{x} * lineCount / 3199);
}

}  // namespace

// Rows 2280 up to 2001; rows outside the circle, or where it is no more than
// 2 units wide, draw nothing. Yellow75 with a Red75 stripe from 1510 to 1690,
// narrowed to the circle.
void DrawBottomCap(PatternContext& pc)
{
    for (int y = 2280; y >= 2001; --y) {
        const RowSpan s = RowSpanAt(y);
        if (s.radicand < 0.0 || !(s.root > 1.0)) continue;
        pc.SelectPen(Colour::Yellow75);
        pc.Line(s.xl, y, kCentreX, y);
        pc.Line(s.xr, y, kCentreX, y);
        const int xl = std::max(s.xl, 1510);
        const int xr = std::min(s.xr, 1690);
        pc.SelectPen(Colour::Red75);
        pc.Line(xl, y, 1610, y);
        pc.Line(xr, y, 1590, y);
    }
}

// White with a black window for the bottom caption.
void DrawLowerCaptionBand(PatternContext& pc)
{
    for (int y = 2000; y >= 1820; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectPen(Colour::White);
        pc.Line(s.xl, y, s.xr, y);
        pc.SelectPen(Colour::Black);
        pc.Line(1060, y, 2140, y);
    }
}

// Black left of the steps, white right of them.
void DrawGreyStepBand(PatternContext& pc)
{
    for (int y = 1820; y >= 1640; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectPen(Colour::Black);
        pc.Line(s.xl, y, 880, y);
        pc.SelectPen(Colour::White);
        pc.Line(s.xr, y, 2300, y);
    }
}

void DrawGreySteps(PatternContext& pc)
{
    for (const ColouredRect& step : kGreySteps) RectangleWithBottomRow(pc, step.colour, step.rect);
}

// Black either side of the gratings.
void DrawGratingBand(PatternContext& pc)
{
    pc.SelectPen(Colour::Black);
    for (int y = 1640; y >= 1281; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.Line(s.xl, y, 710, y);
        pc.Line(s.xr, y, 2490, y);
    }
}

// Yellow75 left of the bars, Blue75 right of them.
void DrawColourBarBand(PatternContext& pc)
{
    for (int y = 1100; y >= 740; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectPen(Colour::Yellow75);
        pc.Line(s.xl, y, 880, y);
        pc.SelectPen(Colour::Blue75);
        pc.Line(s.xr, y, 2300, y);
    }
}

void DrawColourBars(PatternContext& pc)
{
    for (const ColouredRect& bar : kColourBars) RectangleWithBottomRow(pc, bar.colour, bar.rect);
}

// Vertical lines from x = 700 to 2500, lineStep apart, each in a grey level
// that follows a sine along x; the phase runs on from one band to the next.
// Every line has a pen of its own, deleted as soon as the line is drawn.
void DrawFrequencyGratings(PatternContext& pc)
{
    double phase = kFirstPhase;
    for (const GratingBand& band : kGratingBands) {
        const std::int32_t first = GratingIndex(band.start, pc.lineCount);
        const std::int32_t last = GratingIndex(band.end, pc.lineCount);
        for (std::int32_t i = first; i < last; ++i) {
            const int x = static_cast<int>(i * pc.lineStep);
            const int level =
                static_cast<int>(std::sin((x - band.start) * band.k + phase) * 127.5 + 127.5);
            pc.RefillScratchPen(pc.masks.Grey(level));
            pc.Line(x, 1640, x, 1270);
            pc.SelectPen(Colour::White);
            pc.set.scratchPen.DeleteObject();
        }
        phase = (band.end - band.start) * band.k + phase;
    }
}

// Black across the circle, either side of the centre.
void DrawCentreBand(PatternContext& pc)
{
    pc.SelectPen(Colour::Black);
    for (int y = 1280; y >= 1100; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.Line(s.xl, y, kCentreX, y);
        pc.Line(s.xr, y, kCentreX, y);
    }
}

// Black, and White75 where the circle reaches beyond x = 2480.
void DrawPulseBand(PatternContext& pc)
{
    for (int y = 740; y >= 560; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectBrushAndPen(Colour::White75);
        pc.Line(s.xr, y, 2460, y);
        const int xr = std::min(s.xr, 2480);
        pc.SelectPen(Colour::Black);
        pc.Line(s.xl, y, 2320, y);
        pc.Line(xr, y, 2320, y);
        pc.SelectBrushAndPen(Colour::White75);
    }
}

// Seven White75 blocks, 115 units wide, every 250 units.
void DrawPulseBlocks(PatternContext& pc)
{
    pc.SelectBrushAndPen(Colour::White75);
    for (int x = 740; x < 2410; x += 250) {
        pc.dc.Rectangle(x, 560, x + 115, 740);
        pc.Line(x, 740, x + 115, 740);
    }
}

// Black, with white from 1060 to 2140.
void DrawWhiteBand(PatternContext& pc)
{
    for (int y = 560; y >= 381; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectPen(Colour::Black);
        pc.Line(s.xl, y, 1070, y);
        pc.Line(s.xr, y, 2100, y);
        pc.SelectPen(Colour::White);
        pc.Line(1060, y, 2140, y);
    }
}

// In the white band, from x = 1150 to 1165.
void DrawNarrowBlackBar(PatternContext& pc)
{
    RectangleWithBottomRow(pc, Colour::Black, {1150, 380, 1165, 560});
}

// White with a black window for the top caption.
void DrawUpperCaptionBand(PatternContext& pc)
{
    for (int y = 380; y >= 201; --y) {
        const RowSpan s = RowSpanAt(y);
        pc.SelectPen(Colour::White);
        pc.Line(s.xl, y, 1260, y);
        pc.Line(s.xr, y, 1940, y);
        pc.SelectPen(Colour::Black);
        pc.Line(1240, y, 1960, y);
    }
}

// Rows 200 up to 109; rows outside the circle, or on its very top, draw
// nothing.
void DrawTopCap(PatternContext& pc)
{
    pc.SelectPen(Colour::White);
    for (int y = 200; y >= 109; --y) {
        const RowSpan s = RowSpanAt(y);
        if (s.radicand < 0.0 || !(s.root > 0.0)) continue;
        pc.Line(s.xl, y, 1604, y);
        pc.Line(s.xr, y, 1596, y);
    }
}

}  // namespace render::testcard
