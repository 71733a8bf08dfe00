#include "app/platform/screen_grab.h"

#include "app/platform/kept_wayland.h"
#include "app/platform/platform_name.h"
#include "app/platform/wayland_query.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScreen>
#include <qpa/qplatformscreen.h>

namespace app {

void PendingGrab::Finish(ScreenGrab grab)
{
    if (finished_) return;
    finished_ = true;
    // `done` may end the check, which owns nothing of this.
    QMetaObject::invokeMethod(
        this,
        [this, grab = std::move(grab)]() mutable {
            done_(std::move(grab));
            deleteLater();
        },
        Qt::QueuedConnection);
}

MonitorMode ModeOfMonitor(QScreen& screen)
{
    if (const KeptWayland* kept = KeptWayland::Get()) {
        if (const WaylandOutput* output = kept->query().OutputNamed(screen.name().toStdString())) {
            MonitorMode mode{output->deviceWidth(), output->deviceHeight(), double(output->scale)};
            if (output->logicalWidth > 0) mode.scale = double(mode.width) / output->logicalWidth;
            return mode;
        }
    }
    const QSize native = screen.handle() != nullptr ? screen.handle()->geometry().size() : QSize();
    return {native.width(), native.height(), screen.devicePixelRatio()};
}

std::unique_ptr<GrabRoute> FindGrabRoute(QScreen& screen, std::string& tried)
{
    struct Route {
        const char* name;
        std::unique_ptr<GrabRoute> (*make)(QScreen&, std::string&);
    };
    const Route routes[] = {
        {"X11's root window", X11GrabRoute},
        {"KWin's org.kde.KWin.ScreenShot2", KWinGrabRoute},
        {"mutter's org.gnome.Mutter.ScreenCast", MutterGrabRoute},
        {"the desktop portal's org.freedesktop.portal.ScreenCast", PortalGrabRoute},
    };
    tried.clear();
    for (const Route& route : routes) {
        std::string why;
        if (auto found = route.make(screen, why)) return found;
        tried += (tried.empty() ? "" : "; ") + std::string(route.name) + " (" + why + ")";
    }
    return nullptr;
}

bool CompositorOnSessionBus(const QString& service, const std::string& desktop, std::string& why)
{
    if (!OnWayland()) {
        why = "the program does not show on Wayland";
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        why = "no session bus";
        return false;
    }
    if (!bus.interface()->isServiceRegistered(service).value()) {
        why = desktop + " is not on the session bus";
        return false;
    }
    return true;
}

}  // namespace app
