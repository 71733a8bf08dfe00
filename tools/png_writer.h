// Writing a pixel buffer as a PNG file.
#pragma once

#include "gdi/pixel_buffer.h"

#include <cstdio>
#include <string>

namespace tools {

// Writes the buffer as an 8-bit RGB PNG, quickly: no filter search and a low
// compression level. False, with `error` set (in the words of strerror where
// the stream failed), when libpng or the stream fails.
bool WritePng(std::FILE* out, const gdi::PixelBuffer& pixels, std::string& error);

// Writes the PNG to `path` as a shell's `>` would reach it, but whole or not
// at all:
// - a FIFO, character device or socket is written directly;
// - a symbolic link is followed and the link stays; a dangling one is an error;
// - a regular file that opening for writing would refuse is left alone; any
//   other is replaced in one step, keeping its permission bits (and owner and
//   group where the user may set them), so a failure or a kill leaves the old
//   file or none and never a partial or temporary file;
// - a new file gets 0666 less the umask.
bool WritePngFile(const std::string& path, const gdi::PixelBuffer& pixels, std::string& error);

}  // namespace tools
