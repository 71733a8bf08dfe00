// Whether the compositor resamples a window's pixels on the way to the screen.
#include "app/platform/window_system.h"

#include "app/platform/platform_name.h"
#include "app/platform/wayland_query.h"
#include "app/screen_metrics.h"

#include <QScreen>
#include <QWidget>
#include <QtMath>

#include <cstdlib>

namespace app {

std::string ResamplingNote(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (qGuiApp == nullptr || !OnWayland() || screen == nullptr) return {};
    WaylandQuery wayland;
    const WaylandOutput* shown = nullptr;
    for (const auto& output : wayland.outputs()) {
        // Qt's coordinates are the compositor's divided by Qt's own scale
        // factor, which is the device pixel ratio over the output's scale.
        const qreal qtScale = screen->devicePixelRatio() / output->scale;
        if (qRound(screen->geometry().x() * qtScale) == output->x &&
            qRound(screen->geometry().y() * qtScale) == output->y)
            shown = output.get();
    }
    if (shown == nullptr && wayland.outputs().size() == 1) shown = wayland.outputs().front().get();
    if (shown == nullptr || shown->modeWidth <= 0) return {};
    const bool turned = (shown->transform & 1) != 0;  // by 90 or 270 degrees
    const QSize mode = turned ? QSize(shown->modeHeight, shown->modeWidth)
                              : QSize(shown->modeWidth, shown->modeHeight);
    // Qt 6.4 draws at the output's whole-number scale. When that does not
    // make the output's own pixels, the compositor scales by a fraction and
    // resamples every window on it.
    const QSize drawn = ScreenDeviceSize(*screen);
    // Qt's own scale factor may round the screen's size by a pixel or so.
    const int slack = qCeil(screen->devicePixelRatio());
    if (std::abs(drawn.width() - mode.width()) <= slack &&
        std::abs(drawn.height() - mode.height()) <= slack)
        return {};
    // Where the compositor takes a buffer at the output's own pixels, the
    // device-pixel layer shows full screen exactly; the view is exact only
    // where the compositor puts the window on whole device pixels, which a
    // Wayland client cannot see.
    if (wayland.offersViewporter())
        return "The desktop scales this monitor by a fraction: the view may be resampled; full screen is exact.";
    return "The desktop scales this monitor by a fraction: its pixels are resampled, not exact.";
}

}  // namespace app
