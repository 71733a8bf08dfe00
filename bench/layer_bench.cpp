// A key in the full-screen window, shown through the device-pixel layer,
// against DrawPattern alone at the same size: the time from the key to the
// compositor's frame callback for its picture, and what a key held down at
// 30 repeats a second does at 8K.
//
// A Wayland client of a compositor whose one output has a fractional scale;
// bench/run_layer_bench.sh starts KWin's virtual back end at 1.25 with an
// output of 2000 x 1250 and then of 7680 x 4320 device pixels, and prints
// each key row's ratio to DrawPattern alone.
#include "app/full_screen_wnd.h"
#include "app/platform/device_pixel_layer.h"
#include "bench/draw_alone.h"
#include "render/display_settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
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

// T: the text on or off, a new picture at DrawPattern's own cost.
void PressT(app::CFullScreenWnd* window)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    QCoreApplication::sendEvent(window, &press);
}

// Runs the event loop until the layer has nothing on its way to the
// compositor and no picture waiting, twice over, so that a picture asked
// for from within the last dispatch has been shown too. It sleeps while
// there is nothing to do, leaving the processor to the compositor. False
// after 10 s.
bool UntilShown(const app::CFullScreenWnd* window)
{
    QTimer tick;  // wakes the loop now and then, whatever comes
    tick.start(50);
    QElapsedTimer waited;
    waited.start();
    int quiet = 0;
    while (quiet < 2) {
        if (waited.elapsed() > 10000) return false;
        if (window->layer() != nullptr && window->layer()->idle()) {
            ++quiet;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } else {
            quiet = 0;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    return true;
}

// Opens full screen and waits until the layer shows its first picture at
// the output's device size; null with the benchmark skipped otherwise.
app::CFullScreenWnd* OpenFullScreen(benchmark::State& state)
{
    app::CFullScreenWnd* window = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    QTimer tick;
    tick.start(50);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 &&
           (window->layer() == nullptr || window->buffer().size() != deviceSize || !window->layer()->idle())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (window->layer() == nullptr || window->buffer().size() != deviceSize) {
        state.SkipWithError("the full-screen window shows no device-pixel layer of the output's size");
        delete window;
        return nullptr;
    }
    // The layer's buffers are made, and their memory first touched, on the
    // first frames: not timed here.
    for (int i = 0; i < 4; ++i) {
        PressT(window);
        UntilShown(window);
    }
    return window;
}

// A key pressed in full screen, until the compositor's frame callback says
// the new picture is on the screen: the key's handling, the drawing into
// the layer's buffer, the compositor's copy and its next frame.
void BM_KeyToFrame(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(0));
    app::CFullScreenWnd* window = OpenFullScreen(state);
    if (window == nullptr) return;
    double handedOver = 0;
    for (auto _ : state) {
        const int frames = window->layer()->framesShown();
        QElapsedTimer clock;
        clock.start();
        PressT(window);
        handedOver += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!UntilShown(window) || window->layer()->framesShown() == frames) {
            state.SkipWithError("no frame callback came for the key's picture");
            break;
        }
    }
    // Of that, the part until the picture is in the compositor's hands: the
    // key's handling, the drawing and the commit; the rest is the
    // compositor's.
    state.counters["to_commit_ms"] =
        benchmark::Counter(handedOver / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    render::Settings().showText = 1;
    delete window;
}

// T held down at 30 repeats a second for two seconds: frames are dropped,
// not queued. Counters: keys pressed, pictures drawn and handed to the
// compositor, keys whose picture was never drawn, and the time from the
// last key until its picture is on the screen (a queue would make it grow
// with every key not yet drawn).
void BM_KeyRepeat30PerSecond(benchmark::State& state)
{
    render::Settings().pattern = static_cast<std::int32_t>(state.range(0));
    app::CFullScreenWnd* window = OpenFullScreen(state);
    if (window == nullptr) return;
    double keys = 0, drawn = 0, lag = 0;
    for (auto _ : state) {
        const int commits = window->layer()->commits();
        int pressed = 0;
        QTimer repeat;
        repeat.setInterval(1000 / 30);
        QObject::connect(&repeat, &QTimer::timeout, [&] {
            PressT(window);
            ++pressed;
        });
        QElapsedTimer clock;
        clock.start();
        repeat.start();
        while (clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        repeat.stop();
        const qint64 lastKey = clock.nsecsElapsed();
        if (!UntilShown(window)) {
            state.SkipWithError("the last key's picture never showed");
            break;
        }
        keys += pressed;
        drawn += window->layer()->commits() - commits;
        lag += static_cast<double>(clock.nsecsElapsed() - lastKey) / 1e6;
    }
    const auto perRun = [&state](double total) {
        return benchmark::Counter(total / static_cast<double>(state.iterations()));
    };
    state.counters["keys"] = perRun(keys);
    state.counters["frames"] = perRun(drawn);
    state.counters["dropped"] = perRun(keys - drawn);
    state.counters["last_key_ms"] = perRun(lag);
    render::Settings().showText = 1;
    delete window;
}

// The patterns: test card, grid, colour bars 100 %, saw, steps.
void Patterns(benchmark::internal::Benchmark* b)
{
    for (int code : {1, 2, 11, 6, 9}) b->Arg(code);
    b->ArgName("pattern");
    b->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

BENCHMARK(BM_DrawPatternAlone)->Apply(Patterns);
BENCHMARK(BM_KeyToFrame)->Apply(Patterns);
BENCHMARK(BM_KeyRepeat30PerSecond)->Arg(1)->ArgName("pattern")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The output's device size, as the layer sees it.
    {
        app::CFullScreenWnd* window = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
        QTimer tick;
        tick.start(50);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && (window->layer() == nullptr || window->buffer().pixels() == nullptr))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (window->layer() == nullptr) {
            fprintf(stderr, "quelvarin-bench-layer: no device-pixel layer here; run it through "
                            "bench/run_layer_bench.sh\n");
            return 1;
        }
        deviceSize = window->layer()->AreaDevicePixels();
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
