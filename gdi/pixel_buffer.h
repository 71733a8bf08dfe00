// The 32-bit pixel buffers a device context draws into.
#pragma once

#include "gdi/types.h"

#include <cstddef>
#include <vector>

namespace gdi {

// A view of pixels that someone else owns: rows of `stride` pixels, the first
// `width` of each in use. Pixels are 0xFFRRGGBB words.
struct PixelBuffer {
    Pixel* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    Pixel* row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
    Pixel at(int x, int y) const { return row(y)[x]; }
};

// A buffer that owns its pixels, for images rendered off screen.
class Image {
public:
    Image() = default;
    Image(int width, int height, Pixel fill = 0xFF000000u);

    int width() const { return width_; }
    int height() const { return height_; }
    Pixel at(int x, int y) const { return pixels_[index(x, y)]; }
    const Pixel* data() const { return pixels_.data(); }
    PixelBuffer buffer() { return {pixels_.data(), width_, height_, width_}; }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    std::vector<Pixel> pixels_;
    int width_ = 0;
    int height_ = 0;
};

// Fills every pixel of the buffer with one value.
void Fill(const PixelBuffer& buffer, Pixel value);

}  // namespace gdi
