#include "settings/settings_file.h"

#include "settings/settings_codec.h"

#include "files/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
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

Path FolderOf(const Path& file)
{
    return file.has_parent_path() ? file.parent_path() : Path(".");
}

// Follows `file` through symbolic links to the file they name, which need
// not exist yet. A link is followed only when it belongs to the user running
// the program or lies in a folder that others may not write to, as the
// kernel's protected_symlinks rule has it: someone else's link in a shared
// folder such as /tmp must not steer the save to a file of their choosing.
// Gives the reason when a link is not followed.
std::optional<std::string> FollowLinks(const Path& file, Path& target)
{
    target = file;
    for (int links = 0; links < 40; ++links) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
        const Path folder = FolderOf(target);
        struct stat folderStatus {};
        if (::stat(folder.c_str(), &folderStatus) != 0) return WithErrno(folder.string());
        if ((folderStatus.st_mode & S_IWOTH) != 0 && link.st_uid != ::geteuid())
            return target.string() +
                   " is a symbolic link that another user made in a folder anyone may write to; it is not followed";
        std::error_code error;
        const Path to = std::filesystem::read_symlink(target, error);
        if (error) return target.string() + ": " + error.message();
        target = to.is_absolute() ? to : folder / to;
    }
    return file.string() + ": " + std::strerror(ELOOP);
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
        const auto error = LoadSettingsBytes(bytes, read);
        if (!error) {
            settings = std::move(read);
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

    Path target;
    if (const auto refused = FollowLinks(file, target)) return NotWritten(*refused);
    const Path directory = FolderOf(target);

    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return NotWritten(WithErrno(target.string()));
    if (exists && !S_ISREG(old.st_mode)) return NotWritten(target.string() + " is not a regular file");
    if (exists && !MayWrite(target, old)) return NotWritten(target.string() + " is read-only");
    struct stat folder {};
    if (::stat(directory.c_str(), &folder) != 0) return NotWritten(WithErrno(directory.string()));
    if (!MayWrite(directory, folder)) return NotWritten("the directory " + directory.string() + " is read-only");

    const auto failed = files::ReplaceFile(target.string(), exists ? &old : nullptr, [&bytes](int fd, std::string& error) {
        if (WriteAll(fd, bytes)) return true;
        error = std::strerror(errno);
        return false;
    });
    if (failed) return NotWritten("cannot write " + target.string() + ": " + *failed);
    return {SaveResult::Status::Saved, {}};
}

}  // namespace settings
