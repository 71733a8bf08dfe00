// The choice of display before Qt starts.
#include "app/platform/window_system.h"

#include "app/command_line.h"
#include "messages/quoted.h"

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <wayland-client.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace app {

using messages::Quoted;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string WaylandDisplayName()
{
    const std::string name = Env("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : name;
}

// The descriptor that WAYLAND_SOCKET names, read as libwayland reads it: a
// whole decimal number; -1 when it names none.
int WaylandSocketDescriptor(const std::string& value)
{
    char* end = nullptr;
    errno = 0;
    const long fd = std::strtol(value.c_str(), &end, 10);
    if (errno != 0 || end == value.c_str() || *end != '\0' || fd < 0 || fd > INT_MAX) return -1;
    return static_cast<int>(fd);
}

// Whether the socket that WAYLAND_SOCKET names is open. It is the one
// connection the compositor that started us made for us: a trial
// connection would take it (libwayland clears the variable, and closing the
// trial closes the socket), so it is only looked at, and left to Qt.
bool WaylandSocketOpen(const std::string& value)
{
    const int fd = WaylandSocketDescriptor(value);
    struct stat status {};
    return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool WaylandReachable()
{
    const char* socket = std::getenv("WAYLAND_SOCKET");
    if (socket != nullptr) return WaylandSocketOpen(socket);
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    wl_display_disconnect(display);
    return true;
}

// The entries of a platform list as Qt reads it: separated by ';', empty
// ones skipped.
std::vector<std::string> SplitList(const std::string& list)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (end > start) entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// An entry's platform name: before any ':' (its options), in lower case.
std::string PlatformName(const std::string& entry)
{
    std::string name = entry.substr(0, entry.find(':'));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator)
{
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace

// What Qt's arguments and the environment say, as Qt reads them.
struct DisplayChoice::Request {
    std::string platforms;       // the list to try
    const char* source = nullptr;  // where it comes from; null when chosen here
    char** platformArgument = nullptr;  // the value of -platform in argv
    std::string x11;             // the X display
    bool x11FromArgument = false;
    std::vector<std::string> installed;
    // Whether Qt's platform `name` is installed. When no plugin was found at
    // all, Qt keeps them where they cannot be listed: it knows best.
    bool Installed(const std::string& name) const
    {
        return installed.empty() || std::binary_search(installed.begin(), installed.end(), name);
    }
};

DisplayChoice::Result DisplayChoice::Choose(int argc, char** argv)
{
    Request d;
    d.x11 = Env("DISPLAY");
    std::string pluginPath = Env("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!Env("QT_QPA_PLATFORM").empty()) {
        d.platforms = Env("QT_QPA_PLATFORM");
        d.source = "in the QT_QPA_PLATFORM variable";
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 && i + 1 < argc) {
            d.platformArgument = &argv[++i];
            d.platforms = *d.platformArgument;
            d.source = "given with -platform";
        } else if (std::strcmp(argv[i], "-platformpluginpath") == 0 && i + 1 < argc) {
            pluginPath = argv[++i];
        } else if (std::strcmp(argv[i], "-display") == 0 && i + 1 < argc) {
            d.x11 = argv[++i];
            d.x11FromArgument = true;
        }
    }
    d.installed = PlatformPlugins(pluginPath);

    std::vector<std::string> reasons;
    if (d.source == nullptr) {
        // Wayland in a Wayland session, X11 otherwise.
        const bool waylandSession = !Env("WAYLAND_DISPLAY").empty() || !Env("WAYLAND_SOCKET").empty() ||
                                    Env("XDG_SESSION_TYPE") == "wayland";
        for (const char* entry : {"wayland", "xcb"}) {
            if (entry[0] == 'w' && !waylandSession) continue;
            if (TryEntry(entry, d, reasons)) {
                setenv("QT_QPA_PLATFORM", entry, 1);
                return Result::Ready;
            }
        }
        if (reasons.size() == 1 && d.x11.empty())
            reasons.back() += ". Start the program on a desktop, or set DISPLAY, WAYLAND_DISPLAY or "
                              "QT_QPA_PLATFORM to say where it shows";
        std::fprintf(stderr, "quelvarin: no display: %s.\n", Joined(reasons, ", and ").c_str());
        return Result::NoDisplay;
    }

    const std::vector<std::string> entries = SplitList(d.platforms);
    bool anyInstalled = false;
    for (const std::string& entry : entries) {
        const std::string name = PlatformName(entry);
        if (!d.Installed(name)) continue;
        anyInstalled = true;
        if (TryEntry(entry, d, reasons)) {
            // Qt is to load this one only, not try the others again.
            chosen_ = entry;
            setenv("QT_QPA_PLATFORM", chosen_.c_str(), 1);
            if (d.platformArgument != nullptr) *d.platformArgument = chosen_.data();
            return Result::Ready;
        }
    }
    if (!anyInstalled) {
        const std::string error = "unknown platform " + Quoted(d.platforms) + " " + d.source +
                                  "; the platforms there are: " + Joined(d.installed, ", ");
        if (d.platformArgument != nullptr) {
            std::fputs(UsageErrorText(error).c_str(), stderr);
            return Result::BadArgument;
        }
        std::fprintf(stderr, "quelvarin: %s\n", error.c_str());
        return Result::NoDisplay;
    }
    std::fprintf(stderr, "quelvarin: no display: %s.\n", Joined(reasons, ", and ").c_str());
    return Result::NoDisplay;
}

// Tries the display of platform list entry `entry`, an installed platform.
// True when Qt may load it; otherwise adds why not to `reasons`.
bool DisplayChoice::TryEntry(const std::string& entry, const Request& d, std::vector<std::string>& reasons)
{
    const std::string name = PlatformName(entry);
    if (!d.Installed(name)) {
        reasons.push_back("Qt's platform " + Quoted(name) + " is not installed");
        return false;
    }
    if (name.starts_with("wayland")) {
        if (WaylandReachable()) return true;
        if (std::getenv("WAYLAND_SOCKET") != nullptr)
            reasons.push_back("the WAYLAND_SOCKET variable (" + Quoted(Env("WAYLAND_SOCKET")) +
                              ") names no open socket");
        else
            reasons.push_back("the Wayland display " + Quoted(WaylandDisplayName()) + " cannot be reached");
        return false;
    }
    if (name != "xcb") return true;  // the offscreen platform and others are Qt's business
    if (d.x11.empty()) {
        reasons.push_back("the DISPLAY variable is not set");
        return false;
    }
    x11_ = XOpenDisplay(d.x11.c_str());
    if (x11_ != nullptr) return true;
    reasons.push_back("the X display " + Quoted(d.x11) +
                      (d.x11FromArgument ? " given with -display" : " named in the DISPLAY variable") +
                      " cannot be opened");
    return false;
}

void DisplayChoice::Close()
{
    if (x11_ != nullptr) XCloseDisplay(static_cast<Display*>(x11_));
    x11_ = nullptr;
}

}  // namespace app
