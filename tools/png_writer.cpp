#include "tools/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {
namespace {

void OnPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) *error = message;
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The part of the writer that may be left by longjmp: only plain values and
// memory that the caller owns live here.
bool WriteRows(png_structp png, png_infop info, std::FILE* out, const gdi::PixelBuffer& pixels,
               png_bytep row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height; ++y) {
        const gdi::Pixel* src = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x) {
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

bool WritePng(std::FILE* out, const gdi::PixelBuffer& pixels, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (png == nullptr) {
        error = "cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(pixels.width) * 3);
    bool ok = info != nullptr && WriteRows(png, info, out, pixels, row.data());
    png_destroy_write_struct(&png, &info);
    if (ok && std::fflush(out) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok && error.empty()) error = "cannot write the PNG data";
    return ok;
}

bool WritePngFile(const std::string& path, const gdi::PixelBuffer& pixels, std::string& error)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // A new file gets the permissions any program's new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    bool ok = WritePng(out, pixels, error);
    if (std::fclose(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace tools
