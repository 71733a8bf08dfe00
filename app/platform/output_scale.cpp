#include "app/platform/output_scale.h"

#include "app/platform/wayland_query.h"

namespace app {
namespace {

// value * device / logical, rounded half away from zero, in whole numbers.
long long Scaled(long long value, AxisScale scale)
{
    const long long product = value * scale.device;
    // Exact for any logical size: the remainder decides, not a float.
    const long long whole = product / scale.logical;
    const long long rest = product % scale.logical;
    if (product >= 0) return 2 * rest >= scale.logical ? whole + 1 : whole;
    return -2 * rest >= scale.logical ? whole - 1 : whole;
}

}  // namespace

int DeviceLength(int offset, int length, AxisScale scale)
{
    if (!scale.known() || length <= 0) return 0;
    return static_cast<int>(Scaled(static_cast<long long>(offset) + length, scale) - Scaled(offset, scale));
}

}  // namespace app

namespace app {

AxisScale Across(const WaylandOutput& output) { return {output.deviceWidth(), output.logicalWidth}; }
AxisScale Down(const WaylandOutput& output) { return {output.deviceHeight(), output.logicalHeight}; }

DevicePixels AreaOnOutput(const WaylandOutput& output, int x, int y, int width, int height)
{
    return {DeviceLength(x, width, Across(output)), DeviceLength(y, height, Down(output))};
}

DevicePixels AreaDevicePixels(const WaylandOutput* output, int preferred120, int x, int y, int width,
                              int height)
{
    if (output != nullptr && Across(*output).known() && Down(*output).known()) {
        if (preferred120 <= 0) return AreaOnOutput(*output, x, y, width, height);
        // A compositor that names a scale for the surface sizes its buffer
        // as that protocol says: the length times the scale, rounded, where
        // the area begins in the surface makes no difference (KWin).
        return {DeviceLength(0, width, Across(*output)), DeviceLength(0, height, Down(*output))};
    }
    if (preferred120 <= 0) return {};
    const AxisScale preferred{preferred120, 120};
    return {DeviceLength(0, width, preferred), DeviceLength(0, height, preferred)};
}

}  // namespace app
