// The Saw (a grey ramp) and the Sweep (a sine grating of rising frequency):
// lineCount full-height lines, each in its own grey and its own pen.
#include "render/canvas.h"
#include "render/pattern_context.h"

#include <cmath>
#include <cstdint>

namespace render {
namespace {

// Line i stands at i × lineStep, rounded toward zero. Each line's pen is made
// for it and deleted after it; where lines share a column the later shows.
template <class LevelOf>
void DrawRamp(PatternContext& pc, LevelOf levelOf)
{
    if (pc.lineCount <= 0) return;
    for (std::int32_t i = 0; i < pc.lineCount; ++i) {
        const int x = static_cast<int>(i * pc.lineStep);
        pc.RefillScratchPen(pc.masks.Grey(levelOf(i, x)));
        pc.Line(x, 0, x, kCanvasBottom);
        pc.SelectPen(Colour::White);
        pc.set.scratchPen.DeleteObject();
    }
}

// 0 to 255 in 256 equal bands of lines. The product is taken in 64 bits so
// that no screen width can overflow it.
int SawLevel(std::int32_t i, std::int32_t lineCount)
{
    return static_cast<int>(std::int64_t{256} * i / lineCount);
}

// 10 cycles per canvas width at the left, rising linearly to 508 at the
// right: phase = 2π · x · (10 + 249·x/3200) / 3200, worked out in this order.
int SweepLevel(int x)
{
    double a = 0.0003125 * x;  // 1 / 3200
    a = a * 249.0;
    a = a + 10.0;
    double phase = x * a;
    phase = phase * 0.001963495408493621;  // π / 1600
    return static_cast<int>(127.5 + 127.5 * std::sin(phase));
}

}  // namespace

void DrawSaw(PatternContext& pc)
{
    DrawRamp(pc, [&](std::int32_t i, int) { return SawLevel(i, pc.lineCount); });
}

void DrawSweep(PatternContext& pc)
{
    DrawRamp(pc, [](std::int32_t, int x) { return SweepLevel(x); });
}

}  // namespace render
