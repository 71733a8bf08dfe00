// Whether every pixel drawn reached the screen: a picture grabbed from the
// desktop compared with the picture the program drew, pixel for pixel, and
// what the difference looks like.
#pragma once

#include "gdi/pixel_buffer.h"
#include "gdi/types.h"

#include <cstddef>
#include <cstdint>

namespace check {

// Pixels someone else owns, read only: rows of `stride` pixels, the first
// `width` of each in use, 0x??RRGGBB (the top byte is not compared).
struct Pixels {
    const gdi::Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    gdi::Pixel at(int x, int y) const
    {
        return pixels[static_cast<std::ptrdiff_t>(y) * stride + x] & 0xFFFFFFu;
    }
};

// What the difference between the two pictures looks like.
enum class Difference {
    None,           // every pixel arrived
    Size,           // the screen's picture has another size than the one drawn
    ShiftedColumn,  // from some column on, the picture sits a column off
    ShiftedRow,     // from some row on, the picture sits a row off
    BlurredEdges,   // values between those of neighbouring pixels: resampled
    Colours,        // pixels of other colours, in no such pattern
};

struct Comparison {
    std::int64_t differing = 0;  // pixels that differ, within the covered part
    std::int64_t compared = 0;   // the pixels of the grab the drawn picture covers
    Difference kind = Difference::None;
    int from = 0;  // ShiftedColumn, ShiftedRow: the first column or row off
    bool exact() const { return kind == Difference::None; }
};

// Compares `drawn`, its top-left corner at (left, top) of `grab`, with the
// pixels of `grab` it covers. The result is exact only where the drawn
// picture covers the whole grab and no pixel differs; what it draws beyond
// the grab's edges is not on the monitor and not compared.
Comparison Compare(Pixels drawn, Pixels grab, int left = 0, int top = 0);

}  // namespace check

namespace check {

// A picture of the differences, the grab's size, for a bug report: pixels
// that arrived as the grab shows them at a quarter of their light, those
// that differ in full red, and those the drawn picture does not cover in
// full blue.
gdi::Image DifferencePicture(Pixels drawn, Pixels grab, int left = 0, int top = 0);

}  // namespace check
