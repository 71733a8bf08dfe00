// The translation of Qt's keys to the virtual-key codes of the key tables
// (render/key_table.h), which the view and the full-screen window act on.
#pragma once

#include "render/key_table.h"

class QKeyEvent;

namespace app {

using render::ApplyFullScreenKey;
using render::ApplyViewKey;
using render::FullScreenKeyResult;
using render::IsSystemKey;
using render::ViewKeyResult;
using render::VirtualKey;
using enum render::VirtualKey;

// The virtual-key code of a Qt key (QKeyEvent::key()); VK_NONE for a key
// that has none. Letters give their capital's code with or without Shift.
int VirtualKeyFromQt(int qtKey);

// The virtual-key code of a pressed key. A letter key counts by the key on
// the keyboard: where the layout puts a letter of another script on it, the
// key's Latin letter decides (see platform/window_system.h).
int VirtualKeyOf(const QKeyEvent& event);

}  // namespace app
