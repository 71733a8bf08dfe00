// The keyboard map in use, for the other parts of app/platform/ that read it.
#pragma once

#include <xkbcommon/xkbcommon.h>

namespace app {

// The map in use now: the X server's, the Wayland compositor's, or the
// system's default one elsewhere; null where there is none. It is read at the
// first use and kept with the application until the layout changes.
xkb_keymap* KeyboardMapInUse();

}  // namespace app
