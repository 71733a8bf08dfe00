#include "app/screen_metrics.h"

#include "app/platform/kept_wayland.h"

#include <QScreen>
#include <QWidget>
#include <QtMath>

namespace app {

QSize DeviceSize(const QWidget& widget)
{
    const qreal dpr = widget.devicePixelRatio();
    return {qRound(widget.width() * dpr), qRound(widget.height() * dpr)};
}

QSize ScreenDeviceSize(const QScreen& screen)
{
    const qreal dpr = screen.devicePixelRatio();
    return {qRound(screen.geometry().width() * dpr), qRound(screen.geometry().height() * dpr)};
}

int PaletteSizeForDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

gdi::ScreenMetrics MetricsOfScreenShowing(const QWidget& widget, int paletteSize)
{
    const QScreen* screen = widget.screen();
    if (screen == nullptr) return {0, 0, paletteSize};
    // On Wayland Qt's screen times its ratio is the output at its
    // whole-number scale (3200 x 2000 for a 2000 x 1250 panel at 125 %),
    // also where Qt 6.5 and later draw the windows at the fractional scale;
    // the compositor tells the panel's own pixels.
    if (const KeptWayland* kept = KeptWayland::Get()) {
        if (const WaylandOutput* output = kept->query().OutputNamed(screen->name().toStdString());
            output != nullptr && output->deviceWidth() > 0 && output->deviceHeight() > 0)
            return {output->deviceWidth(), output->deviceHeight(), paletteSize};
    }
    const QSize size = ScreenDeviceSize(*screen);
    return {size.width(), size.height(), paletteSize};
}

QRect LogicalRect(const QScreen& screen, const QRect& deviceRect)
{
    const qreal dpr = screen.devicePixelRatio();
    const QPoint origin = screen.geometry().topLeft();
    return {origin.x() + qRound(deviceRect.x() / dpr), origin.y() + qRound(deviceRect.y() / dpr),
            qRound(deviceRect.width() / dpr), qRound(deviceRect.height() / dpr)};
}

}  // namespace app
