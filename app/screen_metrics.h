// Sizes in device pixels: what the screen and the windows measure on the
// monitor itself, whatever Qt's scale factor.
#pragma once

#include "gdi/device_context.h"

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace app {

// The widget's size in device pixels: its logical size times its device
// pixel ratio.
QSize DeviceSize(const QWidget& widget);

// The screen's size in device pixels.
QSize ScreenDeviceSize(const QScreen& screen);

// The palette size a display of `bitsPerPixel` reports: 16 for 4 bits, 256
// for 8 bits, 0 (no palette) for anything else.
int PaletteSizeForDepth(int bitsPerPixel);

// What the renderer is told about the monitor showing `widget`: its size in
// device pixels, the compositor's mode of it where a Wayland compositor tells
// it; the palette size is the caller's.
gdi::ScreenMetrics MetricsOfScreenShowing(const QWidget& widget, int paletteSize);

// A rectangle of device pixels on `screen` in Qt's logical coordinates.
QRect LogicalRect(const QScreen& screen, const QRect& deviceRect);

}  // namespace app
