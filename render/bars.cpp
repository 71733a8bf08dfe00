// Colour bars at 75 % and 100 %, with a grey band or a red lower half, and
// eleven grey steps from black to white.
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/pattern_context.h"

#include <iterator>

namespace render {
namespace {

struct Bar {
    int left;
    int right;
    Colour at75;   // codes 3, 4 (upper half) and 10
    Colour at100;  // code 11
};

// Eight bars 400 units wide; the last ends at the canvas's right limit. The
// first bar of the 75 % patterns is full white.
constexpr Bar kBars[] = {
    {0, 400, Colour::White, Colour::White},
    {400, 800, Colour::Yellow75, Colour::Yellow},
    {800, 1200, Colour::Cyan75, Colour::Cyan},
    {1200, 1600, Colour::Green75, Colour::Green},
    {1600, 2000, Colour::Magenta75, Colour::Magenta},
    {2000, 2400, Colour::Red75, Colour::Red},
    {2400, 2800, Colour::Blue75, Colour::Blue},
    {2800, kCanvasRight, Colour::Black, Colour::Black},
};
constexpr int kRedBar = 5;  // drawn last in the red-half pattern

constexpr int kGreyBandLeft = 400;  // the white bar stays white to the top
constexpr int kGreyBandBottom = 400;
constexpr int kHalf = 1200;

// The colour's brush, then its pen, then the bar's rectangle from the top.
void DrawBar(PatternContext& pc, const Bar& bar, Colour colour, int bottom)
{
    pc.SelectBrushAndPen(colour);
    pc.dc.Rectangle(bar.left, 0, bar.right, bottom);
}

void DrawBars75RedHalf(PatternContext& pc)
{
    for (int i = 0; i < static_cast<int>(std::size(kBars)); ++i) {
        if (i != kRedBar) DrawBar(pc, kBars[i], kBars[i].at75, kHalf);
    }
    DrawBar(pc, kBars[kRedBar], kBars[kRedBar].at75, kHalf);
    // The Red75 brush and pen are still selected.
    pc.dc.Rectangle(0, kHalf, kCanvasRight, kCanvasBottom);
}

}  // namespace

void DrawColourBars(PatternContext& pc, std::int32_t pattern)
{
    if (pattern == PATTERN_BARS75_RED) {
        DrawBars75RedHalf(pc);
        return;
    }
    for (const Bar& bar : kBars)
        DrawBar(pc, bar, pattern == PATTERN_BARS100 ? bar.at100 : bar.at75, kCanvasBottom);
    if (pattern == PATTERN_BARS75_GREY) {
        pc.SelectBrushAndPen(Colour::White75);
        pc.dc.Rectangle(kGreyBandLeft, 0, kCanvasRight, kGreyBandBottom);
    }
}

// Eleven steps 291 units wide, so the last one reaches 2 units past the
// canvas. The accumulator runs in steps of 74205 = 25.5 × 2910, so step k
// has the level 25.5 × k rounded down: 0, 25, 51, … 255.
void DrawSteps(PatternContext& pc)
{
    constexpr int kStepWidth = 291;
    constexpr int kAccumulatorStep = 74205;
    constexpr int kLevelDivisor = 2910;
    constexpr int kAccumulatorEnd = 816000;

    int x = 0;
    for (int accumulator = 0; accumulator < kAccumulatorEnd;
         accumulator += kAccumulatorStep, x += kStepWidth) {
        const gdi::COLORREF colour = pc.masks.Grey(accumulator / kLevelDivisor);
        pc.RefillScratchPen(colour);
        pc.RefillScratchBrush(colour);
        pc.dc.Rectangle(x, 0, x + kStepWidth, kCanvasBottom);
        pc.SelectPen(Colour::White);
        pc.SelectBrush(Colour::White);
        pc.set.scratchPen.DeleteObject();
        pc.set.scratchBrush.DeleteObject();
    }
}

}  // namespace render
