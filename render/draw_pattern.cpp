#include "render/draw_pattern.h"

#include "render/colour_set.h"
#include "render/display_settings.h"
#include "render/pattern_context.h"

#include <algorithm>
#include <cstdint>

namespace render {
namespace {

void DrawChosen(PatternContext& pc, std::int32_t pattern)
{
    switch (pattern) {
    case PATTERN_TESTCARD: DrawTestCard(pc); break;
    case PATTERN_GRID: DrawGrid(pc); break;
    case PATTERN_GRID_CIRCLE: DrawGridCircle(pc); break;
    case PATTERN_BARS75:
    case PATTERN_BARS75_RED:
    case PATTERN_BARS75_GREY:
    case PATTERN_BARS100: DrawColourBars(pc, pattern); break;
    case PATTERN_STEPS: DrawSteps(pc); break;
    case PATTERN_SAW: DrawSaw(pc); break;
    case PATTERN_SWEEP: DrawSweep(pc); break;
    default:
        break;  // 8 and every code outside 1 to 11: nothing
    }
}

}  // namespace

void DrawPattern(gdi::DeviceContext& dc, std::int32_t pattern, std::int32_t redMask,
                 std::int32_t greenMask, std::int32_t blueMask, std::int32_t showText,
                 std::int32_t thickLines, std::string topCaption, std::string bottomCaption)
{
    // Twice the screen width, as a 32-bit value (a screen is far narrower
    // than the bound).
    const std::int64_t twice = std::int64_t{2} * dc.GetSystemMetrics(gdi::SM_CXSCREEN);
    const auto lineCount = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(twice, INT32_MIN, INT32_MAX));
    const double lineStep = 3200.0 / lineCount;

    const Masks masks{redMask, greenMask, blueMask};
    ColourSet set(masks);
    gdi::Pen* keptPen = dc.SelectObject(set.pen(Colour::Black));
    gdi::Brush* keptBrush = dc.SelectObject(set.brush(Colour::Black));
    gdi::Font* keptFont = nullptr;
    {
        // The test card selects CaptionFont; note what it replaces.
        PatternContext pc{dc, set, masks, showText, thickLines,
                          topCaption, bottomCaption, lineCount, lineStep, &keptFont};
        DrawChosen(pc, pattern);
    }
    if (keptFont != nullptr) dc.SelectObject(*keptFont);
    dc.SelectObject(*keptBrush);
    dc.SelectObject(*keptPen);
    dc.Flush();  // everything drawn is in the target when the call returns
}

void DrawSettings(gdi::DeviceContext& dc, int width, int height, CanvasFit fit,
                  const DisplaySettings& settings)
{
    MapCanvas(dc, width, height, fit);
    DrawPattern(dc, settings.pattern, settings.redMask, settings.greenMask, settings.blueMask,
                settings.showText, settings.thickLines, settings.topCaption, settings.bottomCaption);
}

}  // namespace render
