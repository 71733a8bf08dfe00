// The full-screen window's repaint through the device-pixel layer, against
// DrawPattern alone at the same size: what the layer adds to the renderer's
// own cost on every key.
//
// A Wayland client of a compositor whose one output has a fractional scale;
// bench/run_layer_bench.sh starts KWin's virtual back end at 1.25 with an
// output of 2000 x 1250 and then of 7680 x 4320 device pixels.
#include "app/full_screen_wnd.h"
#include "bench/draw_alone.h"
#include "app/platform/device_pixel_layer.h"
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

namespace {

QSize deviceSize;  // the output's, found by the first full-screen window

// DrawPattern into a buffer of the output's device size, stretched like the
// full-screen window.
void BM_DrawPatternAlone(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(0));
    const QSize size = deviceSize;
    DrawPatternAloneLoop(state, size.width(), size.height());
}

// A whole repaint of the full-screen window after a key changed the
// settings: it takes a free buffer of the layer, fills it, runs DrawPattern
// into it and hands it to the compositor. The change is to the top caption,
// between two of the same length, so the picture is drawn anew at
// DrawPattern's own cost.
void BM_LayerRepaint(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(0));
    app::CFullScreenWnd* window = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    for (int i = 0; i < 1000 && (window->layer() == nullptr || window->buffer().size() != deviceSize); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    if (window->layer() == nullptr || window->buffer().size() != deviceSize) {
        state.SkipWithError("the full-screen window shows no device-pixel layer of the output's size");
    }
    const std::string captions[] = {"Quelvarin", "Quelvarim"};
    int turn = 0;
    // The layer's buffers are made on the first frames, not timed here.
    for (int i = 0; i < 6; ++i) {
        render::Settings().topCaption = captions[turn ^= 1];
        window->RedrawPattern();
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        render::Settings().topCaption = captions[turn ^= 1];
        window->RedrawPattern();
        QCoreApplication::processEvents();
    }
    render::Settings().topCaption = captions[0];
    delete window;
}

// The patterns: test card, grid, colour bars 100 %, saw, steps.
void Patterns(benchmark::internal::Benchmark* b)
{
    for (int code : {1, 2, 11, 6, 9}) b->Arg(code);
    b->ArgName("pattern");
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DrawPatternAlone)->Apply(Patterns);
BENCHMARK(BM_LayerRepaint)->Apply(Patterns);

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The output's device size, as the layer sees it.
    {
        app::CFullScreenWnd* window = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
        for (int i = 0; i < 200 && window->layer() == nullptr; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        if (window->layer() == nullptr) {
            fprintf(stderr, "quelvarin-bench-layer: no device-pixel layer here; run it through "
                            "bench/run_layer_bench.sh\n");
            return 1;
        }
        deviceSize = window->buffer().size();
        delete window;
    }
    benchmark::AddCustomContext("device size", std::to_string(deviceSize.width()) + "x" +
                                                   std::to_string(deviceSize.height()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
