// The keyboard's lock states, where the window system tells them.
//
// On X11 one request asks the server for all its indicator lights at once.
// Which light is which the keyboard map in use tells (the lights keep the
// server's numbering there), and that map is kept until the layout changes,
// so a key costs one round trip, not one for each light.
#include "app/platform/window_system.h"

#include "app/platform/keyboard_map.h"
#include "app/platform/platform_name.h"

#include <X11/XKBlib.h>

namespace app {

std::optional<LockKeys> QueryLockKeys()
{
    if (qGuiApp == nullptr || !OnX11()) return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return std::nullopt;
    xkb_keymap* keymap = KeyboardMapInUse();
    if (keymap == nullptr) return std::nullopt;
    unsigned lights = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &lights) != Success) return std::nullopt;
    auto on = [&](const char* name) {
        const xkb_led_index_t index = xkb_keymap_led_get_index(keymap, name);
        return index < 32 && ((lights >> index) & 1u) != 0;
    };
    return LockKeys{on(XKB_LED_NAME_CAPS), on(XKB_LED_NAME_NUM), on(XKB_LED_NAME_SCROLL)};
}

}  // namespace app
