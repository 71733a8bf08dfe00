// Grabbing what the desktop shows on a monitor, at its device pixels, for
// the exactness check (--check). Each way of grabbing is a route of its own
// file: x11_grab.cpp reads the X server's root window, kwin_grab.cpp asks
// KWin over D-Bus. A route that cannot
// give the monitor's device pixels is not used.
#pragma once

#include "gdi/pixel_buffer.h"

#include <QRect>

#include <functional>
#include <memory>
#include <string>

class QScreen;

namespace app {

struct ScreenGrab {
    enum class Status {
        Grabbed,  // `picture` holds the monitor's pixels as the desktop shows them
        Refused,  // the user refused
        Failed,   // the route gave no picture; `why` says why
    };
    Status status = Status::Failed;
    gdi::Image picture;
    std::string why;
};

class GrabRoute {
public:
    virtual ~GrabRoute() = default;
    // Who shows the picture, as the report names it: X11, KWin, ...
    virtual std::string Desktop() const = 0;
    // Where the window of `windowDeviceRect` (the window system's own
    // coordinates, device pixels) lies in the grab: its top-left corner.
    virtual QPoint WindowOrigin(const QRect& windowDeviceRect) const = 0;
    // Grabs the monitor; `done` is called once, from the event loop or
    // before Grab returns.
    virtual void Grab(std::function<void(ScreenGrab)> done) = 0;
};

// The monitor's mode in device pixels and the desktop's scale for it, as
// the report names them.
struct MonitorMode {
    int width = 0;
    int height = 0;
    double scale = 1;
};
// On Wayland the output's mode as it shows, and that over its logical size
// (Qt 6.4 names a whole-number scale and a logical size); elsewhere Qt's
// native geometry and device pixel ratio.
MonitorMode ModeOfMonitor(QScreen& screen);

// The first route this desktop offers for `screen`, or null, with `tried`
// naming the routes tried and why none of them serves.
std::unique_ptr<GrabRoute> FindGrabRoute(QScreen& screen, std::string& tried);

// The route of each kind, or null with `why` saying why it does not serve.
std::unique_ptr<GrabRoute> X11GrabRoute(QScreen& screen, std::string& why);
std::unique_ptr<GrabRoute> KWinGrabRoute(QScreen& screen, std::string& why);

}  // namespace app
