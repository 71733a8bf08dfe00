// Monochrome text output: every pixel is the text colour or the background.
#pragma once

#include "gdi/font_library.h"
#include "gdi/pixel_buffer.h"
#include "gdi/types.h"

#include <string_view>

namespace gdi::raster {

// The tallest character cell drawn, in device pixels; taller requests are
// drawn at this height rather than rendering glyphs of unbounded size.
inline constexpr int kMaxCellHeight = 4096;

// Writes Windows-1252 `text` with the top-left corner of its first character
// cell at `origin`. `height` in device pixels is the cell height when positive,
// the em height when negative. The cells are filled with `background` first.
// Glyphs are laid out only up to the buffer's right edge, so text of any
// length costs no more than the part that shows. Without a face
// nothing is drawn.
void Text(const PixelBuffer& buffer, const FontFace* face, int height, Point origin,
          std::string_view text, Pixel foreground, Pixel background);

}  // namespace gdi::raster
