// The full-screen window's repaint at 3840 x 2160 and at 7680 x 4320 against
// DrawPattern alone: what the window adds to the renderer's own cost on every
// key.
//
// Runs on Qt's offscreen platform with a 3840 x 2160 and a 7680 x 4320 screen.
#include "app/full_screen_wnd.h"
#include "bench/draw_alone.h"
#include "gdi/device_context.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/draw_pattern.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The screen as wide as the benchmark's first argument, in device pixels.
QScreen* Screen(const benchmark::State& state)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->size().width() == state.range(0)) return screen;
    return QGuiApplication::primaryScreen();
}

// DrawPattern into a buffer of the screen's size, stretched like the
// full-screen window.
void BM_DrawPatternAlone(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(1));
    const QSize size = Screen(state)->size();
    DrawPatternAloneLoop(state, size.width(), size.height());
}

// A whole repaint of the full-screen window after a key changed the
// settings: the paint event, which fills the window's backing store and runs
// DrawPattern into it, and the flush that hands the pixels to the window
// system.
void BM_FullScreenRepaint(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(1));
    QScreen* screen = Screen(state);
    app::CFullScreenWnd* window = app::CFullScreenWnd::Open(screen);
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    if (window->buffer().size() != screen->size()) {
        state.SkipWithError("the full-screen window is not the screen's size");
    }
    // A paint that changes nothing draws nothing, so each one follows a
    // change of settings: the top caption, between two of the same length,
    // which costs DrawPattern nothing more.
    const std::string captions[] = {"Quelvarin", "Quelvarim"};
    int turn = 0;
    for (auto _ : state) {
        render::Settings().topCaption = captions[turn ^= 1];
        window->repaint();
    }
    render::Settings().topCaption = captions[0];
    delete window;
}

// Each screen, by its width, with the patterns: test card, grid, colour bars
// 100 %, saw, steps.
void Patterns(benchmark::internal::Benchmark* b)
{
    for (int width : {3840, 7680})
        for (int code : {1, 2, 11, 6, 9}) b->Args({width, code});
    b->ArgNames({"width", "pattern"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DrawPatternAlone)->Apply(Patterns);
BENCHMARK(BM_FullScreenRepaint)->Apply(Patterns);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUELVARIN_BENCH_SCREENS);
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
