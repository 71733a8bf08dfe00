// Which of Qt's platforms the program runs on, once Qt has started.
#pragma once

#include <QGuiApplication>

namespace app {

inline bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
inline bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace app
