// What differs between the window systems the program shows on: Wayland,
// X11, and Qt's offscreen platform in the tests. The windows ask here and
// never look at the window system themselves. Each job has its own file
// here: display_choice.cpp, lock_keys.cpp, keyboard_map.cpp and
// resampling_note.cpp, with wayland_query.cpp for the compositor's answers
// that Qt does not pass on. The pattern windows show their pixels at a
// fractional Wayland scale through device_pixel_layer.h.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace app {

// --- Before Qt starts ---------------------------------------------------------

// Where the program shows. Wayland in a Wayland session (WAYLAND_DISPLAY
// set, or XDG_SESSION_TYPE=wayland), X11 otherwise; QT_QPA_PLATFORM or a
// -platform argument choose for themselves. The chosen display is tried
// before Qt starts, because Qt aborts with a core dump on a display it
// cannot reach.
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

    // Chooses and tries the display, and tells Qt which platform to load.
    // False, after a message on standard error, when there is nowhere to
    // show.
    bool Choose(int argc, char** argv);
    // Once Qt is connected.
    void Close();

private:
    bool ReachX11(const char* display, bool waylandTried);
    void* x11_ = nullptr;
};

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
// one elsewhere. 0 for a key without one.
char LatinLetterOfPhysicalKey(unsigned keycode);

// A note for the status bar when the window system will surely resample
// `window`'s pixels on the way to the screen; empty otherwise.
std::string ResamplingNote(const QWidget& window);

}  // namespace app
