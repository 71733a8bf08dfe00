// The baseline of the repaint benchmarks: DrawPattern alone, into an image
// of the given size, stretched like the full-screen window, with the current
// display settings.
#pragma once

#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <benchmark/benchmark.h>

inline void DrawPatternAloneLoop(benchmark::State& state, int width, int height)
{
    const render::DisplaySettings& s = render::Settings();
    gdi::Image image(width, height);
    for (auto _ : state) {
        gdi::DeviceContext dc(image.buffer(), {width, height, 0});
        render::MapCanvas(dc, width, height, render::CanvasFit::Stretch);
        render::DrawPattern(dc, s.pattern, s.redMask, s.greenMask, s.blueMask, s.showText,
                            s.thickLines, s.topCaption, s.bottomCaption);
        benchmark::DoNotOptimize(image.data());
    }
}
