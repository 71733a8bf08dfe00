#include "render/extra_keys.h"

namespace render {
namespace {

constexpr int kSpace = 0x20;
constexpr int kLeft = 0x25;
constexpr int kRight = 0x27;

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
    case kSpace:
    case kRight:
    case 'N': return StepColour(view, 1);
    case kLeft:
    case 'P': return StepColour(view, -1);
    case 'R': return SwitchChannel(view.masks.red);
    case 'G': return SwitchChannel(view.masks.green);
    case 'B': return SwitchChannel(view.masks.blue);
    default: return ExtraKeyResult::Close;
    }
}

}  // namespace render
