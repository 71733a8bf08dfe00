// Writing a pixel buffer as a PNG file.
#pragma once

#include "gdi/pixel_buffer.h"

#include <cstdio>
#include <string>

namespace tools {

// Writes the buffer as an 8-bit RGB PNG, quickly: no filter search and a low
// compression level. False, with `error` set, when libpng or the stream fails.
bool WritePng(std::FILE* out, const gdi::PixelBuffer& pixels, std::string& error);

// Writes the PNG to `path` through a temporary file beside it that is renamed
// over the target, so a failure never leaves a partial file behind.
bool WritePngFile(const std::string& path, const gdi::PixelBuffer& pixels, std::string& error);

}  // namespace tools
