// The keys of an extra's window, by Windows virtual-key code. The desktop
// program and the web page both act on keys through this table.
#pragma once

#include "render/extras.h"

namespace render {

// Virtual-key codes of the extras' keys that are no letters.
enum : int { VK_SPACE = 0x20, VK_LEFT = 0x25, VK_RIGHT = 0x27 };

enum class ExtraKeyResult {
    Nothing,  // a key of the colour cycle in an extra without colours
    Repaint,  // the colour or a channel changed
    Close,    // every key not in the table
};

// Space, Right and N step to the next colour, Left and P to the previous one
// (in Extra::Colours; in the others they do nothing); R, G and B switch
// their channel on or off. Any other key closes.
ExtraKeyResult ApplyExtraKey(ExtraView& view, int vk);

}  // namespace render
