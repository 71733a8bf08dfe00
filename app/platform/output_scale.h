// How many device pixels a compositor gives a length of logical pixels on an
// output whose scale is a fraction.
#pragma once

namespace app {

struct WaylandOutput;

// An output's scale on one axis, as the exact fraction of its device pixels
// over its logical pixels: 2880 over 1648 where GNOME's "175 %" makes a
// 2880-pixel mode 1648 logical pixels wide. The compositor's preferred scale
// for a surface, in 120ths, is the fraction scale120 over 120.
struct AxisScale {
    long long device = 0;
    long long logical = 0;
    bool known() const { return device > 0 && logical > 0; }
};

// The device pixels of `length` logical pixels that begin `offset` logical
// pixels into the surface: the device pixel where the length ends less the
// one where it begins, each rounded half away from zero, as wlroots and
// mutter place a box. A length that spans the output is its mode's exactly,
// with no rounded scale between. 0 for an unknown scale.
int DeviceLength(int offset, int length, AxisScale scale);

// An output's scale across and down: its mode, as it shows, over its
// logical size.
AxisScale Across(const WaylandOutput& output);
AxisScale Down(const WaylandOutput& output);

struct DevicePixels {
    int width = 0;
    int height = 0;
    friend bool operator==(const DevicePixels&, const DevicePixels&) = default;
};
// The device pixels of an area of `width` x `height` logical pixels at
// (x, y) in a surface on `output`, from the output's mode and logical size.
// Empty where the output's logical size is not known.
DevicePixels AreaOnOutput(const WaylandOutput& output, int x, int y, int width, int height);

// The device pixels of such an area where the compositor may also name its
// own scale for the surface (wp_fractional_scale_v1, in 120ths;
// `preferred120` 0 where it names none; `output` null where not known).
// The output's mode and logical size decide wherever both are known, and
// the 120ths only where they are not: they are the compositor's scale
// rounded to a 120th, exact where its scale is a whole number of 120ths
// (KWin, sway), but not GNOME's. GNOME's "150 %" on a 2000 x 1250 panel is
// 2000/1336 = 1.49701, named as 180/120, which would make a full-screen
// window 2004 x 1253 for a 2000 x 1250 panel. An area the size of the
// output is the mode's size, whatever scale the compositor names. Where the
// compositor names a scale, the area's size is its length times the scale,
// rounded, wherever it begins, as wp_fractional_scale_v1 has a client size
// its buffers; where it names none, its edges are rounded (AreaOnOutput).
DevicePixels AreaDevicePixels(const WaylandOutput* output, int preferred120, int x, int y, int width,
                              int height);

}  // namespace app
