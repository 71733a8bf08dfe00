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
