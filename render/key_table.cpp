#include "render/key_table.h"

namespace render {
namespace {

void SetPattern(DisplaySettings& s, std::int32_t pattern) { s.pattern = pattern; }

// The settings part of the table both windows share: F1 to F9 and the
// letters A, B, G, L, R and T. True when the key is one of them and acted.
enum class Shared { NotInTable, Acted, Ignored };

Shared ApplySharedKey(DisplaySettings& s, int vk)
{
    switch (vk) {
    case 'A':
    case 'T': s.ToggleText(); return Shared::Acted;
    case 'B': s.ToggleChannel(&DisplaySettings::blueMask); return Shared::Acted;
    case 'G': s.ToggleChannel(&DisplaySettings::greenMask); return Shared::Acted;
    case 'R': s.ToggleChannel(&DisplaySettings::redMask); return Shared::Acted;
    case 'L': s.ToggleThickLinesByKey(); return Shared::Acted;
    case VK_F1: SetPattern(s, render::PATTERN_GRID); return Shared::Acted;
    case VK_F1 + 1: SetPattern(s, render::PATTERN_GRID_CIRCLE); return Shared::Acted;
    case VK_F1 + 2: SetPattern(s, render::PATTERN_TESTCARD); return Shared::Acted;
    case VK_F1 + 3: SetPattern(s, render::PATTERN_BARS75); return Shared::Acted;
    case VK_F1 + 4: SetPattern(s, render::PATTERN_BARS100); return Shared::Acted;
    case VK_F1 + 5: SetPattern(s, render::PATTERN_BARS75_GREY); return Shared::Acted;
    case VK_F1 + 6: SetPattern(s, render::PATTERN_BARS75_RED); return Shared::Acted;
    case VK_F8:
        // The Saw pattern cannot be chosen once the display was found to
        // have a palette.
        if (s.lowColour != 0) return Shared::Ignored;
        SetPattern(s, render::PATTERN_SAW);
        return Shared::Acted;
    case VK_F9: SetPattern(s, render::PATTERN_STEPS); return Shared::Acted;
    default: return Shared::NotInTable;
    }
}

}  // namespace

bool IsSystemKey(int vk, bool altHeld)
{
    return altHeld || vk == VK_MENU || vk == VK_F10;
}

ViewKeyResult ApplyViewKey(DisplaySettings& settings, int vk)
{
    if (vk == 'F') return ViewKeyResult::OpenFullScreen;
    return ApplySharedKey(settings, vk) == Shared::Acted ? ViewKeyResult::Repaint
                                                         : ViewKeyResult::Nothing;
}

FullScreenKeyResult ApplyFullScreenKey(DisplaySettings& settings, int vk)
{
    switch (ApplySharedKey(settings, vk)) {
    case Shared::Acted: return FullScreenKeyResult::Repaint;
    case Shared::Ignored: return FullScreenKeyResult::Nothing;
    case Shared::NotInTable: break;
    }
    return FullScreenKeyResult::Close;
}

}  // namespace render
