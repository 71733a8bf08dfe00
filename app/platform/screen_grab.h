// Grabbing what the desktop shows on a monitor, at its device pixels, for
// the exactness check (--check). Each way of grabbing is a route of its own
// file: x11_grab.cpp reads the X server's root window, kwin_grab.cpp asks
// KWin over D-Bus, mutter_grab.cpp casts the monitor from mutter through
// PipeWire (pipewire_frame.cpp), portal_grab.cpp casts it through the
// desktop portal, for any other desktop. A route that cannot
// give the monitor's device pixels is not used.
#pragma once

#include "gdi/pixel_buffer.h"

#include <QObject>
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

// A route whose grab is the whole monitor, which the check's full-screen
// window covers: a compositor's screenshot or screen cast of one output.
class WholeMonitorRoute : public GrabRoute {
public:
    using Start = std::function<void(std::function<void(ScreenGrab)> done)>;
    WholeMonitorRoute(std::string desktop, Start start) : desktop_(std::move(desktop)), start_(std::move(start)) {}

    std::string Desktop() const override { return desktop_; }
    QPoint WindowOrigin(const QRect&) const override { return {0, 0}; }
    void Grab(std::function<void(ScreenGrab)> done) override { start_(std::move(done)); }

private:
    std::string desktop_;
    Start start_;
};

// A grab under way that answers later: it calls `done` once, from the event
// loop, and then deletes itself.
class PendingGrab : public QObject {
public:
    explicit PendingGrab(std::function<void(ScreenGrab)> done) : done_(std::move(done)) {}

protected:
    void Fail(std::string why) { Finish({ScreenGrab::Status::Failed, {}, std::move(why)}); }
    void Refuse(std::string why) { Finish({ScreenGrab::Status::Refused, {}, std::move(why)}); }
    void Finish(ScreenGrab grab);
    bool finished() const { return finished_; }

private:
    std::function<void(ScreenGrab)> done_;
    bool finished_ = false;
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
// Whether the program shows on Wayland and `desktop`'s (KWin's, mutter's)
// D-Bus service `service` is on the session bus, for the routes that ask the
// compositor over D-Bus; `why` says why not.
bool CompositorOnSessionBus(const QString& service, const std::string& desktop, std::string& why);
std::unique_ptr<GrabRoute> KWinGrabRoute(QScreen& screen, std::string& why);
std::unique_ptr<GrabRoute> MutterGrabRoute(QScreen& screen, std::string& why);
std::unique_ptr<GrabRoute> PortalGrabRoute(QScreen& screen, std::string& why);

}  // namespace app
