#include "settings/settings_file.h"

#include "settings/settings_codec.h"

#include "files/replace_file.h"
#include "files/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// Whether the user left write permission on the entry `name` in `folder`
// ("." for the folder itself). Root may write anything, so for root the mode
// bits alone decide: with no write bit at all, the file was made read-only on
// purpose.
bool MayWrite(int folder, const char* name, const struct stat& status)
{
    if (::geteuid() == 0) return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(folder, name, W_OK, AT_EACCESS) == 0;
}

files::Location Find(const Path& file, files::MissingFolders missing, Folder folder)
{
    return files::Locate(file.string(), missing,
                         folder == Folder::Own ? files::LastFolder::Own : files::LastFolder::Any);
}

// The file, or the way to it, is there but cannot be opened or read, for the
// reason `error` (an errno value).
LoadResult Unreadable(const std::string& path, int error)
{
    return {LoadResult::Status::Unreadable, path + " cannot be read: " + std::strerror(error)};
}

// The file is larger than any settings file may be: it is not read, and,
// like an unreadable one, not saved over.
LoadResult TooLarge(const std::string& path, std::uint64_t size)
{
    return {LoadResult::Status::Unreadable, path + " is too large for a settings file: " + std::to_string(size) +
                                                " bytes, more than " + std::to_string(kMaxSettingsSize) + " (1 MiB)"};
}

SaveResult NotWritten(std::string reason)
{
    return {SaveResult::Status::NotWritten, std::move(reason)};
}

}  // namespace

LoadResult LoadSettings(const Path& file, render::DisplaySettings& settings, Folder folder)
{
    const files::Location location = Find(file, files::MissingFolders::Fail, folder);
    if (location.status == files::Location::Status::Refused) return {LoadResult::Status::Refused, location.reason};
    if (location.status == files::Location::Status::Failed) {
        // A missing folder on the way is a first run like a missing file; a
        // link to a folder where the file belongs is no settings file.
        if (location.error == ENOENT || location.error == EISDIR) return {LoadResult::Status::FirstRun, {}};
        return Unreadable(file.string(), location.error);
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer. O_NOFOLLOW: a
    // link put in place of the file since it was found is not followed.
    FileDescriptor fd(::openat(location.folder.get(), location.name.c_str(),
                               O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat status {};
    if (fd.get() < 0) {
        const int error = errno;
        // Nothing there, or something that is not a file at all (a socket
        // does not open): no settings file.
        if (error == ENOENT) return {LoadResult::Status::FirstRun, {}};
        if (::fstatat(location.folder.get(), location.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            return {LoadResult::Status::FirstRun, {}};
        return Unreadable(location.Path(), error);
    }
    if (::fstat(fd.get(), &status) != 0) {
        const int error = errno;
        return Unreadable(location.Path(), error);
    }
    if (!S_ISREG(status.st_mode)) return {LoadResult::Status::FirstRun, {}};
    const std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
    if (fileSize > kMaxSettingsSize) return TooLarge(location.Path(), fileSize);

    // Read the start of the file; read further only while a field reaches
    // past what was read and could still end inside the file.
    std::vector<std::uint8_t> bytes;
    std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kFirstRead));
    for (;;) {
        if (!ReadUpTo(fd.get(), bytes, wanted)) {
            const int error = errno;
            return Unreadable(location.Path(), error);
        }
        const bool wholeFile = bytes.size() < wanted || bytes.size() >= fileSize;

        render::DisplaySettings read = settings;
        const auto error = LoadSettingsBytes(bytes, read);
        if (!error) {
            settings = std::move(read);
            return {LoadResult::Status::Loaded, {}};
        }
        if (wholeFile || error->fault.neededSize > fileSize) {
            settings = std::move(read);
            const auto keptName = FirstFreeKeptName(location.folder.get(), location.name, status);
            const std::string folderPrefix = location.folderPath == "." ? "" : location.folderPath + "/";
            return {LoadResult::Status::Damaged, file.string() + ": " + error->Message(),
                    DamagedFile(status, keptName ? folderPrefix + *keptName : "")};
        }
        wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(fileSize, std::max<std::uint64_t>(error->fault.neededSize, 2 * std::uint64_t{bytes.size()})));
    }
}

std::vector<std::uint8_t> SettingsFileBytes(render::DisplaySettings settings)
{
    settings.PrepareForSave();
    return EncodeSettings(settings);
}

SaveResult SaveSettings(const Path& file, render::DisplaySettings& settings, Folder folder,
                        const DamagedFile* damaged)
{
    settings.PrepareForSave();
    return SaveSettingsBytes(file, EncodeSettings(settings), folder, damaged);
}

SaveResult SaveSettingsBytes(const Path& file, const std::vector<std::uint8_t>& bytes, Folder folder,
                             const DamagedFile* damaged)
{
    const files::Location location = Find(file, files::MissingFolders::Make, folder);
    if (location.status == files::Location::Status::Refused) return NotWritten(location.reason);
    if (location.status == files::Location::Status::Failed) {
        errno = location.error;
        return NotWritten(WithErrno(file.string()));
    }
    const int directory = location.folder.get();
    const char* name = location.name.c_str();
    const std::string target = location.Path();

    struct stat old {};
    const bool exists = ::fstatat(directory, name, &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return NotWritten(WithErrno(target));
    if (exists && !S_ISREG(old.st_mode)) return NotWritten(target + " is not a regular file");
    if (exists && !MayWrite(directory, name, old)) return NotWritten(target + " is read-only");
    if (!MayWrite(directory, ".", location.folderStatus))
        return NotWritten("the directory " + location.folderPath + " is read-only");

    // The damaged file the program started with gets a name of its own first.
    Kept kept;
    std::string keptAs;
    if (damaged != nullptr && exists && damaged->Is(old)) {
        kept = KeepBeside(directory, location.name, old);
        if (kept.name.empty()) return NotWritten("the damaged " + target + " cannot be kept beside: " + kept.error);
        keptAs = location.folderPath == "." ? kept.name : location.folderPath + "/" + kept.name;
    }

    const files::Replaced replaced = files::ReplaceFileAt(directory, location.name, exists ? &old : nullptr,
                                             [&bytes](int fd, std::string& error) {
                                                 if (WriteAll(fd, bytes)) return true;
                                                 error = std::strerror(errno);
                                                 return false;
                                             });
    switch (replaced.status) {
    case files::Replaced::Status::Done: break;
    case files::Replaced::Status::NotYetOnDisk:
        return {SaveResult::Status::NotYetOnDisk, "cannot sync the folder " + location.folderPath + ": " + replaced.error,
                keptAs};
    case files::Replaced::Status::Failed:
        PutBack(directory, location.name, kept);
        return NotWritten("cannot write " + target + ": " + replaced.error);
    }
    return {SaveResult::Status::Saved, {}, keptAs};
}

}  // namespace settings
