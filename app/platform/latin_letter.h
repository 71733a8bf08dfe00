// Letter keys by the key on the keyboard, not by the letter the layout
// puts on it: the R key toggles red on a Russian or Greek layout too.
#pragma once

#include <xkbcommon/xkbcommon.h>

namespace app {

// The capital letter 'A' to 'Z' that the key `keycode` carries in the first
// layout of `keymap` that has Latin letters, or in the US layout when no
// layout of `keymap` has any; 0 when that symbol is no Latin letter.
char LatinLetterOfKey(xkb_keymap* keymap, xkb_keycode_t keycode);

// The letter of an xkb symbol, as above; 0 for any other symbol.
char LatinLetterOfSymbol(xkb_keysym_t symbol);

}  // namespace app
