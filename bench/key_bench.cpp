// A key press in the pattern view, from the key event to the changed
// settings: a key Qt names (L on a US keyboard) against one it cannot name
// (the same key on a Russian layout, Cyrillic de), which is looked up in the
// keyboard map by its place.
//
// Runs on Qt's offscreen platform, where the map is the system's default
// one (XKB_DEFAULT_LAYOUT), unless QT_QPA_PLATFORM says otherwise: with
// QT_QPA_PLATFORM=xcb on an X display the map is the X server's.
#include "app/quelvarin_view.h"
#include "render/display_settings.h"

#include <QApplication>
#include <QKeyEvent>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <benchmark/benchmark.h>

namespace {

// The xkb keycode of the key that carries L on a US keyboard (AC09).
constexpr quint32 kKeyL = 46;

void PressInView(benchmark::State& state, int qtKey, quint32 keysym, const QString& text)
{
    render::Settings() = render::DisplaySettings{};
    app::CQuelvarinView view;
    view.resize(64, 48);
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, kKeyL, keysym, 0, text);
        QApplication::sendEvent(&view, &press);
    }
    // Each press toggles thick lines: an even count leaves them off.
    if (render::Settings().thickLines != (state.iterations() % 2 == 1 ? 1 : 0))
        state.SkipWithError("the key did not toggle thick lines");
}

void BM_KeyQtNames(benchmark::State& state)
{
    PressInView(state, Qt::Key_L, XKB_KEY_l, QStringLiteral("l"));
}

void BM_KeyQtCannotName(benchmark::State& state)
{
    PressInView(state, 0x0414, XKB_KEY_Cyrillic_de, QStringLiteral("д"));
}

BENCHMARK(BM_KeyQtNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyQtCannotName)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
