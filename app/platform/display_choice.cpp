// The choice of display before Qt starts.
#include "app/platform/window_system.h"

#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace app {
namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string WaylandDisplayName()
{
    const std::string name = Env("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : name;
}

bool WaylandReachable()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    wl_display_disconnect(display);
    return true;
}

}  // namespace

bool DisplayChoice::Choose(int argc, char** argv)
{
    std::string platform = Env("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
    const std::string x11Display = Env("DISPLAY");
    if (!platform.empty()) {
        if (StartsWith(platform, "xcb")) return ReachX11(x11Display.c_str(), false);
        if (StartsWith(platform, "wayland") && !WaylandReachable()) {
            std::fprintf(stderr, "quelvarin: cannot reach the Wayland display \"%s\".\n",
                         WaylandDisplayName().c_str());
            return false;
        }
        return true;  // the offscreen platform and others are Qt's business
    }
    const bool waylandSession = !Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession && WaylandReachable()) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    if (!ReachX11(x11Display.c_str(), waylandSession)) return false;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

bool DisplayChoice::ReachX11(const char* display, bool waylandTried)
{
    const std::string wayland = WaylandDisplayName();
    if (*display == '\0') {
        if (waylandTried) {
            std::fprintf(stderr,
                         "quelvarin: no display: the Wayland display \"%s\" cannot be reached, and "
                         "the DISPLAY variable is not set.\n",
                         wayland.c_str());
        } else {
            std::fprintf(stderr,
                         "quelvarin: no display: the DISPLAY variable is not set. Start the program "
                         "on a desktop, or set DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM to say "
                         "where it shows.\n");
        }
        return false;
    }
    x11_ = XOpenDisplay(display);
    if (x11_ == nullptr) {
        if (waylandTried) {
            std::fprintf(stderr,
                         "quelvarin: no display: the Wayland display \"%s\" cannot be reached, and "
                         "neither can the display \"%s\" named in the DISPLAY variable.\n",
                         wayland.c_str(), display);
        } else {
            std::fprintf(stderr,
                         "quelvarin: cannot open the display \"%s\" named in the DISPLAY variable.\n",
                         display);
        }
        return false;
    }
    return true;
}

void DisplayChoice::Close()
{
    if (x11_ != nullptr) XCloseDisplay(static_cast<Display*>(x11_));
    x11_ = nullptr;
}

}  // namespace app
