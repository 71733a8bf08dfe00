#include "settings/settings_file.h"

#include "settings/settings_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace settings {
namespace {

using Path = std::filesystem::path;

// Enough for any file the program writes; a longer file is read further only
// as far as its fields reach.
constexpr std::size_t kFirstRead = 4096;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string WithErrno(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Reads on at the end of `bytes` until it holds `size` bytes or the file ends.
bool ReadUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t size)
{
    std::size_t have = bytes.size();
    bytes.resize(size);
    while (have < size) {
        const ssize_t got = ::read(fd, bytes.data() + have, size - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.resize(have);
            return false;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return true;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the user left write permission on a file or directory. Root may
// write anything, so for root the mode bits alone decide: with no write bit
// at all, the file was made read-only on purpose.
bool MayWrite(const Path& path, const struct stat& status)
{
    if (::geteuid() == 0) return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A settings file that is a symbolic link is replaced where the link points,
// so the link stays.
Path ResolveLink(const Path& file)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) return file;
    Path resolved = std::filesystem::weakly_canonical(file, error);
    return error ? file : resolved;
}

SaveResult NotWritten(std::string reason)
{
    return {SaveResult::Status::NotWritten, std::move(reason)};
}

}  // namespace

LoadResult LoadSettings(const Path& file, render::DisplaySettings& settings)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {LoadResult::Status::FirstRun, {}};
    const std::uint64_t fileSize = std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size),
                                                           std::numeric_limits<std::size_t>::max());

    // Read the start of the file; read further only while a field reaches
    // past what was read and could still end inside the file.
    std::vector<std::uint8_t> bytes;
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kFirstRead));
    for (;;) {
        if (!ReadUpTo(fd.get(), bytes, wanted))
            return {LoadResult::Status::Damaged, WithErrno(file.string() + ": cannot be read")};
        const bool wholeFile = bytes.size() < wanted || bytes.size() >= fileSize;

        render::DisplaySettings read = settings;
        const auto error = DecodeSettings(bytes, read);
        if (!error) {
            settings = std::move(read);
            settings.ApplyLoaded();
            return {LoadResult::Status::Loaded, {}};
        }
        if (wholeFile || error->fault.neededSize > fileSize) {
            settings = std::move(read);
            return {LoadResult::Status::Damaged, file.string() + ": " + error->Message()};
        }
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(fileSize, std::max<std::uint64_t>(error->fault.neededSize, 2 * std::uint64_t{bytes.size()})));
    }
}

SaveResult SaveSettings(const Path& file, render::DisplaySettings& settings)
{
    settings.PrepareForSave();
    const std::vector<std::uint8_t> bytes = EncodeSettings(settings);

    const Path target = ResolveLink(file);
    const Path directory = target.has_parent_path() ? target.parent_path() : Path(".");

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return NotWritten(WithErrno(target.string()));
    if (exists && !S_ISREG(old.st_mode)) return NotWritten(target.string() + " is not a regular file");
    if (exists && !MayWrite(target, old)) return NotWritten(target.string() + " is read-only");
    struct stat folder {};
    if (::stat(directory.c_str(), &folder) != 0) return NotWritten(WithErrno(directory.string()));
    if (!MayWrite(directory, folder)) return NotWritten("the directory " + directory.string() + " is read-only");

    // The new file, next to the old one so that the rename cannot cross devices.
    Path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = directory / (target.filename().string() + ".new-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(attempt));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0 && errno != EEXIST) return NotWritten(WithErrno("cannot create " + temporary.string()));
    }
    if (descriptor < 0) return NotWritten("cannot create a new file in " + directory.string());
    FileDescriptor fd(descriptor);
    auto fail = [&](const std::string& what) {
        SaveResult result = NotWritten(WithErrno(what));
        fd.Close();
        ::unlink(temporary.c_str());
        return result;
    };

    if (exists) {
        // The replacement keeps the old file's owner (where root may set it) and mode.
        if (::geteuid() == 0 && ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {}
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0) {}
    }
    if (!WriteAll(fd.get(), bytes)) return fail("cannot write " + temporary.string());
    if (::fsync(fd.get()) != 0) return fail("cannot write " + temporary.string());
    if (!fd.Close()) return fail("cannot write " + temporary.string());
    if (::rename(temporary.c_str(), target.c_str()) != 0) return fail("cannot replace " + target.string());
    return {SaveResult::Status::Saved, {}};
}

}  // namespace settings
