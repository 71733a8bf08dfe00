#include "app/screen_metrics.h"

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
