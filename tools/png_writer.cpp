#include "tools/png_writer.h"

#include "files/replace_file.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// libpng's own writer says only "Write Error"; this one says why.
void WriteData(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, size, out) != size) png_error(png, std::strerror(errno != 0 ? errno : EIO));
}

void FlushData(png_structp png)
{
    if (std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))) != 0) png_error(png, std::strerror(errno));
}

// The part of the writer that may be left by longjmp: only plain values and
// memory that the caller owns live here.
bool WriteRows(png_structp png, png_infop info, std::FILE* out, const gdi::PixelBuffer& pixels,
               png_bytep row)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, WriteData, FlushData);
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

// Writes the PNG to a descriptor that stays open.
bool WritePngTo(int fd, const gdi::PixelBuffer& pixels, std::string& error)
{
    const int copy = ::dup(fd);
    std::FILE* out = copy < 0 ? nullptr : ::fdopen(copy, "wb");
    if (out == nullptr) {
        error = std::strerror(errno);
        if (copy >= 0) ::close(copy);
        return false;
    }
    bool ok = WritePng(out, pixels, error);
    if (std::fclose(out) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// A socket is reached by connecting to it.
int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// FIFOs, devices and sockets take the bytes as they come: there is nothing to
// replace and nothing is left behind.
bool WriteDirectly(const std::string& path, const struct stat& status, const gdi::PixelBuffer& pixels,
                   std::string& error)
{
    const int fd = S_ISSOCK(status.st_mode) ? ConnectTo(path)
                                             : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WritePngTo(fd, pixels, error);
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

std::string DanglingLink(const std::string& path)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
    if (n < 0) return std::strerror(ENOENT);
    return "it is a symbolic link to " + std::string(target.data(), static_cast<std::size_t>(n)) +
           ", which does not exist";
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
    const files::Writer writer = [&pixels](int fd, std::string& why) { return WritePngTo(fd, pixels, why); };
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int statError = errno;
        struct stat link {};
        if (statError == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            error = DanglingLink(path);
            return false;
        }
        if (statError != ENOENT) {
            error = std::strerror(statError);
            return false;
        }
        const auto failed = files::ReplaceFile(path, nullptr, writer);
        if (failed) error = *failed;
        return !failed;
    }
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(status.st_mode)) return WriteDirectly(path, status, pixels, error);

    // The file is replaced only where opening it for writing would be
    // allowed: its permission bits, an immutable flag, a read-only mount.
    const int probe = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0 || ::fstat(probe, &status) != 0) {
        error = std::strerror(errno);
        if (probe >= 0) ::close(probe);
        return false;
    }
    ::close(probe);
    // Through any links, so that the links stay.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    const std::string target = resolved;
    std::free(resolved);
    const auto failed = files::ReplaceFile(target, &status, writer);
    if (failed) error = *failed;
    return !failed;
}

}  // namespace tools
