#include "render/extra_keys.h"

namespace render {
namespace {

ExtraKeyResult StepColour(ExtraView& view, int step)
{
    if (view.extra != Extra::Colours) return ExtraKeyResult::Nothing;
    view.colour = ((view.colour + step) % kSolidColourCount + kSolidColourCount) % kSolidColourCount;
    return ExtraKeyResult::Repaint;
}

ExtraKeyResult SwitchChannel(std::int32_t& mask)
{
    mask = (mask & 0xFF) == 255 ? 0 : 255;
    return ExtraKeyResult::Repaint;
}

}  // namespace

ExtraKeyResult ApplyExtraKey(ExtraView& view, int vk)
{
    switch (vk) {
    case VK_SPACE:
    case VK_RIGHT:
    case 'N': return StepColour(view, 1);
    case VK_LEFT:
    case 'P': return StepColour(view, -1);
    case 'R': return SwitchChannel(view.masks.red);
    case 'G': return SwitchChannel(view.masks.green);
    case 'B': return SwitchChannel(view.masks.blue);
    default: return ExtraKeyResult::Close;
    }
}

}  // namespace render
