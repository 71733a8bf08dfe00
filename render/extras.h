// The extras: solid colours, the checkerboard and the gamma chart. Unlike the
// patterns they are drawn in device pixels, one to one, whatever the size,
// and nothing of them is ever stored.
#pragma once

#include "gdi/pixel_buffer.h"
#include "render/colour_set.h"

#include <optional>
#include <string>
#include <string_view>

namespace render {

enum class Extra {
    Colours,        // one solid colour over the whole area
    Checkerboard,   // one-pixel squares, black at the top-left
    Checkerboard2,  // two-pixel squares
    Gamma,          // line fields beside solid greys for five gammas
};

// The solid colours, in the order the keys step through them.
inline constexpr int kSolidColourCount = 6;

// What an extra window shows: the extra, the colour of the cycle (an index
// from 0, for Extra::Colours) and the channel switches.
struct ExtraView {
    Extra extra = Extra::Colours;
    int colour = 0;
    Masks masks;
};

// The extra that `text` names: colours, checkerboard, checkerboard-2, gamma.
std::optional<Extra> ParseExtraName(std::string_view text);
// Those names, separated by spaces.
std::string ExtraNames();

// A solid colour by its number in the cycle, from 1, or its name (white,
// red, green, blue, black, grey): its index from 0.
std::optional<int> ParseSolidColour(std::string_view text);
// The colours' names in the cycle's order, separated by spaces.
std::string SolidColourNames();

// The gamma chart's five gammas, in tenths, and the grey level that each
// gives for half the light: round(255 × 0.5^(1/γ)).
inline constexpr int kGammaCount = 5;
inline constexpr int kGammaTenths[kGammaCount] = {18, 20, 22, 24, 26};
int GammaGrey(int tenths);

// The grey of the colour cycle and of the gamma chart's background.
inline constexpr int kMidGrey = 128;

// Draws the extra over the whole of `target`, one pixel a pixel. A colour
// index outside the cycle wraps round it.
void DrawExtra(const gdi::PixelBuffer& target, const ExtraView& view);

// The drawings, one function each.
void DrawSolidColour(const gdi::PixelBuffer& target, int colour, const Masks& masks);
void DrawCheckerboard(const gdi::PixelBuffer& target, int side, const Masks& masks);
void DrawGammaChart(const gdi::PixelBuffer& target, const Masks& masks);

}  // namespace render
