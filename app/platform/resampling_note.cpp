// Whether the compositor resamples a window's pixels on the way to the screen.
#include "app/platform/window_system.h"

#include "app/platform/kept_wayland.h"
#include "app/screen_metrics.h"

#include <QScreen>
#include <QWidget>
#include <QtMath>

#include <cstdlib>

namespace app {

std::string ResamplingNote(const QWidget& window)
{
    const QScreen* screen = window.screen();
    KeptWayland* kept = KeptWayland::Get();
    if (kept == nullptr || screen == nullptr) return {};
    const WaylandOutput* shown = kept->query().OutputNamed(screen->name().toStdString());
    if (shown == nullptr || shown->deviceWidth() <= 0) return {};
    // Qt 6.4 draws at the output's whole-number scale. When that does not
    // make the output's own pixels, the compositor scales by a fraction and
    // resamples every window on it.
    const QSize drawn = ScreenDeviceSize(*screen);
    // Qt's own scale factor may round the screen's size by a pixel or so.
    const int slack = qCeil(screen->devicePixelRatio());
    if (std::abs(drawn.width() - shown->deviceWidth()) <= slack &&
        std::abs(drawn.height() - shown->deviceHeight()) <= slack)
        return {};
    // Where the compositor takes a buffer at the output's own pixels, the
    // device-pixel layer shows full screen exactly; the view is exact only
    // where the compositor puts the window on whole device pixels, which a
    // Wayland client cannot see.
    if (kept->query().offersViewporter())
        return "The desktop scales this monitor by a fraction: the view may be resampled; full screen is exact.";
    return "The desktop scales this monitor by a fraction: its pixels are resampled, not exact.";
}

}  // namespace app
