// The keys of the pattern view and the full-screen window, by Windows
// virtual-key code: what each does to the display settings. The desktop
// program and the web page both act on keys through these tables.
#pragma once

#include "render/display_settings.h"

namespace render {

// Virtual-key codes the tables name.
enum VirtualKey : int {
    VK_NONE = 0,  // a key without a code of its own
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,  // Alt
    VK_ESCAPE = 0x1B,
    VK_F1 = 0x70,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
};

// True for a key that arrives as a system key: Alt alone, F10, or any key
// pressed with Alt held. Neither window's key table sees those.
bool IsSystemKey(int vk, bool altHeld);

// What a key in the pattern view asks of the view once the settings have
// been changed.
enum class ViewKeyResult {
    Nothing,         // not in the table, or F8 in the low-colour state
    Repaint,         // a setting was set: repaint the view
    OpenFullScreen,  // F
};

// What a key in the full-screen window asks of it.
enum class FullScreenKeyResult {
    Nothing,  // F8 in the low-colour state
    Repaint,  // a setting was set: repaint the window
    Close,    // every key not in the table, F included
};

// The view's key table: changes `settings` as the key says.
ViewKeyResult ApplyViewKey(DisplaySettings& settings, int vk);

// The full-screen window's key table: changes `settings` as the key says.
FullScreenKeyResult ApplyFullScreenKey(DisplaySettings& settings, int vk);

}  // namespace render
