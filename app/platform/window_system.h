// What differs between the window systems the program shows on: Wayland,
// X11, and Qt's offscreen platform in the tests. The windows ask here and
// never look at the window system themselves. Each job has its own file
// here: display_choice.cpp (with platform_plugins.cpp), lock_keys.cpp,
// keyboard_map.cpp and resampling_note.cpp, with wayland_query.cpp for the
// compositor's answers that Qt does not pass on. The pattern windows show
// their pixels at a fractional Wayland scale through device_pixel_layer.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace app {

// --- Before Qt starts ---------------------------------------------------------

// Where the program shows, chosen and tried before Qt starts, because Qt
// aborts with a core dump on a platform it cannot load or a display it
// cannot reach. The platforms to try are those of a -platform argument, or
// else of QT_QPA_PLATFORM, in order ("wayland;xcb": Wayland, then X11), as
// Qt tries them; without either, Wayland in a Wayland session
// (WAYLAND_DISPLAY or WAYLAND_SOCKET set, or XDG_SESSION_TYPE=wayland) and
// X11 otherwise. X11 is the display of a -display argument, or else of
// DISPLAY. A socket that a compositor passed in WAYLAND_SOCKET is only
// checked to be one, never used: it is Qt's one connection. The first
// platform that is installed and whose display answers is the one Qt is
// told to load; the offscreen platform and others without a display are
// Qt's business.
//
// A trial X connection stays open until Qt has made its own: an X server
// whose last client disconnects resets itself, and a connection made during
// the reset fails.
class DisplayChoice {
public:
    DisplayChoice() = default;
    ~DisplayChoice() { Close(); }
    DisplayChoice(const DisplayChoice&) = delete;
    DisplayChoice& operator=(const DisplayChoice&) = delete;

    enum class Result {
        Ready,        // Qt may start
        NoDisplay,    // exit status 1: nowhere to show
        BadArgument,  // exit status 2: -platform names no installed platform
    };
    // Chooses and tries the display, and tells Qt which platform to load:
    // through QT_QPA_PLATFORM, or by pointing the value of -platform in
    // `argv` at the chosen entry. Writes one line on standard error unless
    // the result is Ready.
    Result Choose(int argc, char** argv);
    // Once Qt is connected.
    void Close();

private:
    struct Request;
    bool TryEntry(const std::string& entry, const Request& request, std::vector<std::string>& reasons);
    void* x11_ = nullptr;
    std::string chosen_;
};

// The names of Qt's platform plugins that are installed (lower case,
// sorted): those in folder `pluginPath` (-platformpluginpath or
// QT_QPA_PLATFORM_PLUGIN_PATH; empty for none) and in the platforms/ folders
// of QT_PLUGIN_PATH and of Qt's own plugin folder.
std::vector<std::string> PlatformPlugins(const std::string& pluginPath);

// --- While the program runs ---------------------------------------------------

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockKeys&, const LockKeys&) = default;
};

// The keyboard's lock states where the window system tells them (X11);
// nothing elsewhere.
std::optional<LockKeys> QueryLockKeys();

// The Latin letter 'A' to 'Z' of the physical key `keycode` (the xkb
// keycode Qt reports as a key's native scan code), from the keyboard map in
// use: the X server's, the Wayland compositor's, or the system's default
// one elsewhere. 0 for a key without one. The map is read at the first such
// key and kept until the layout changes.
char LatinLetterOfPhysicalKey(unsigned keycode);

// A note for the status bar when the window system will surely resample
// `window`'s pixels on the way to the screen; empty otherwise.
std::string ResamplingNote(const QWidget& window);

}  // namespace app
