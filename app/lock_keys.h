// The state of Caps Lock, Num Lock and Scroll Lock, for the status bar.
#pragma once

#include <optional>

namespace app {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    friend bool operator==(const LockKeys&, const LockKeys&) = default;
};

// The keyboard's lock states, where the window system tells them (X11);
// nothing elsewhere.
std::optional<LockKeys> QueryLockKeys();

}  // namespace app
