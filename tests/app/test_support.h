// Helpers shared by the desktop program's Qt tests.
#pragma once

#include "app/full_screen_wnd.h"
#include "render/display_settings.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace testing_support {

// settings.dat with the grid, the usual captions, text shown, thin lines.
inline const QByteArray kGridFile("\x02\x00\x00\x00"
                                  "\x09" "Quelvarin" "\x0E\xA9" "Vorandelkisto"
                                  "\x09" "Quelvarin" "\x0E\xA9" "Vorandelkisto"
                                  "\x01\x00\x00\x00" "\x00\x00\x00\x00",
                                  62);

// The screen of tests/app/screens.json with this name; null when the tests
// do not run with that file.
inline QScreen* ScreenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) return screen;
    }
    return nullptr;
}

// The full-screen windows open now.
inline QList<app::CFullScreenWnd*> FullScreenWindows()
{
    QList<app::CFullScreenWnd*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<app::CFullScreenWnd*>(w); f != nullptr && f->isVisible()) found << f;
    }
    return found;
}

// Whether Qt draws `widget` at the device pixel ratio of its screen. On the
// offscreen platform a screen's "dpr" (tests/app/screens.json) is the window
// system's own ratio, as a Wayland output's scale is; Qt 6.4 draws widgets
// on such a screen at its ratio, but Qt 6.6 and later take a window's ratio
// from the platform's window, which the offscreen platform leaves at 1. There
// the screen measures 2 device pixels to the logical one and every window on
// it 1, and no program can draw at the screen's device pixels. The window
// system's own ratio is then tested on Wayland (tst_wayland_windows).
inline bool DrawnAtItsScreensRatio(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    return screen != nullptr && qFuzzyCompare(widget.devicePixelRatio(), screen->devicePixelRatio());
}

// Skips the rest of a test on a screen whose ratio Qt does not draw at
// (DrawnAtItsScreensRatio).
#define QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(widget)                            \
    do {                                                                                         \
        if (!testing_support::DrawnAtItsScreensRatio(widget))                                    \
            QSKIP("Qt draws no window on this offscreen screen at the screen's own pixel ratio"); \
    } while (false)

// Lets every posted event and paint run.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

// Every field of the record that differs, as "field: actual != expected".
inline QStringList Differences(const render::DisplaySettings& actual,
                               const render::DisplaySettings& expected)
{
    QStringList out;
    auto number = [&](const char* name, std::int32_t a, std::int32_t e) {
        if (a != e) out << QStringLiteral("%1: %2 != %3").arg(QLatin1String(name)).arg(a).arg(e);
    };
    auto text = [&](const char* name, const std::string& a, const std::string& e) {
        if (a != e) out << QStringLiteral("%1 differs").arg(QLatin1String(name));
    };
    number("pattern", actual.pattern, expected.pattern);
    number("redMask", actual.redMask, expected.redMask);
    number("greenMask", actual.greenMask, expected.greenMask);
    number("blueMask", actual.blueMask, expected.blueMask);
    number("showText", actual.showText, expected.showText);
    number("thickLines", actual.thickLines, expected.thickLines);
    number("lowColour", actual.lowColour, expected.lowColour);
    text("topCaption", actual.topCaption, expected.topCaption);
    text("bottomCaption", actual.bottomCaption, expected.bottomCaption);
    text("defaultTopCaption", actual.defaultTopCaption, expected.defaultTopCaption);
    text("defaultBottomCaption", actual.defaultBottomCaption, expected.defaultBottomCaption);
    number("storedShowText", actual.storedShowText, expected.storedShowText);
    number("storedThickLines", actual.storedThickLines, expected.storedThickLines);
    return out;
}

}  // namespace testing_support
