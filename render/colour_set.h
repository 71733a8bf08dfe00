// The colours a pattern can draw with, and the pens, brushes and font made
// from them for one drawing.
#pragma once

#include "gdi/objects.h"

#include <array>
#include <cstdint>

namespace render {

enum class Colour {
    White, Yellow, Cyan, Green, Magenta, Red, Blue, Black,
    White75, Yellow75, Cyan75, Green75, Magenta75, Red75, Blue75,
    Grey20, Grey40, Grey50, Grey60, Grey80,
    SteelBlue, Olive, Violet, Brown, Teal, Rose,
};
inline constexpr int kColourCount = 26;

// The channel masks; each colour component is the mask's low byte ANDed with
// the component's level.
struct Masks {
    std::int32_t red = 255;
    std::int32_t green = 255;
    std::int32_t blue = 255;

    gdi::COLORREF Apply(int r, int g, int b) const
    {
        return gdi::RGB(r & red & 0xFF, g & green & 0xFF, b & blue & 0xFF);
    }
    gdi::COLORREF Grey(int level) const { return Apply(level, level, level); }
};

// Every object of one drawing, made on construction and freed on destruction.
struct ColourSet {
    explicit ColourSet(const Masks& masks);

    gdi::Pen& pen(Colour c) { return pens[static_cast<int>(c)]; }
    gdi::Brush& brush(Colour c) { return brushes[static_cast<int>(c)]; }

    std::array<gdi::Pen, kColourCount> pens;
    std::array<gdi::Brush, kColourCount> brushes;
    gdi::Pen thickWhitePen;   // solid, 8 units, White
    gdi::Pen scratchPen;      // refilled for every ramp and grating line
    gdi::Brush scratchBrush;  // refilled for every grey step
    gdi::Font captionFont;    // Arial, 155 units high
};

}  // namespace render
