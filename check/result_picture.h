// The check's result over the pattern, in the program's own text: a black
// box with a white border in the middle of the picture, the report's lines
// in white in it.
#pragma once

#include "gdi/pixel_buffer.h"

#include <string>
#include <vector>

namespace check {

// Draws `lines` (UTF-8; characters outside Windows-1252 show as '?') over
// the middle of `target`. Long lines are wrapped at spaces; the text shrinks
// until the box fits the picture, and is left out on a picture too small
// for any text.
void DrawResult(const gdi::PixelBuffer& target, const std::vector<std::string>& lines);

}  // namespace check
