/*
 * Image owns a width × height pixel vector, and Fill paints a PixelBuffer view.
 */
#include "gdi/pixel_buffer.h"

#include <algorithm>

namespace gdi {

// Negative sizes become 0, giving an empty image.
Image::Image(int width, int height, Pixel fill)
    : pixels_(static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)), fill),
      width_(std::max(width, 0)),
      height_(std::max(height, 0))
{
}

void Fill(const PixelBuffer& buffer, Pixel value)
{
    // Only the first width pixels of each row are written.
    for (int y = 0; y < buffer.height; ++y) std::fill_n(buffer.row(y), buffer.width, value);
}

}  // namespace gdi
