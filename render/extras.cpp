// The solid colours and the checkerboards, and the one entry of the extras.
#include "render/extras.h"

#include <algorithm>
#include <vector>

namespace render {
namespace {

struct Level {
    int r, g, b;
};

// The cycle: white, red, green, blue, black, then 50 % grey.
constexpr Level kSolidColours[kSolidColourCount] = {
    {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}, {kMidGrey, kMidGrey, kMidGrey},
};

gdi::Pixel PixelOf(const Masks& masks, const Level& level)
{
    return gdi::ToPixel(masks.Apply(level.r, level.g, level.b));
}

}  // namespace

void DrawSolidColour(const gdi::PixelBuffer& target, int colour, const Masks& masks)
{
    const int index = ((colour % kSolidColourCount) + kSolidColourCount) % kSolidColourCount;
    gdi::Fill(target, PixelOf(masks, kSolidColours[index]));
}

// Every row is one of two: black first, or white first. Both are laid out
// once and copied.
void DrawCheckerboard(const gdi::PixelBuffer& target, int side, const Masks& masks)
{
    if (target.width <= 0 || target.height <= 0 || side <= 0) return;
    const gdi::Pixel black = gdi::ToPixel(masks.Grey(0));
    const gdi::Pixel white = gdi::ToPixel(masks.Grey(255));
    std::vector<gdi::Pixel> rows[2];
    for (int phase = 0; phase < 2; ++phase) {
        rows[phase].resize(static_cast<std::size_t>(target.width));
        for (int x = 0; x < target.width; ++x)
            rows[phase][static_cast<std::size_t>(x)] = (x / side + phase) % 2 == 0 ? black : white;
    }
    for (int y = 0; y < target.height; ++y) {
        const std::vector<gdi::Pixel>& row = rows[(y / side) % 2];
        std::copy(row.begin(), row.end(), target.row(y));
    }
}

void DrawExtra(const gdi::PixelBuffer& target, const ExtraView& view)
{
    switch (view.extra) {
    case Extra::Colours: DrawSolidColour(target, view.colour, view.masks); break;
    case Extra::Checkerboard: DrawCheckerboard(target, 1, view.masks); break;
    case Extra::Checkerboard2: DrawCheckerboard(target, 2, view.masks); break;
    case Extra::Gamma: DrawGammaChart(target, view.masks); break;
    }
}

}  // namespace render
