#include "files/replace_file.h"

#include "files/descriptor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

namespace files {
namespace {

std::string ErrorText(int error)
{
    return std::strerror(error);
}

Replaced Done()
{
    return {Replaced::Status::Done, {}};
}

Replaced Failed(int error)
{
    return {Replaced::Status::Failed, ErrorText(error)};
}

// The signals that end a program politely.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While a file being replaced has a name of its own, SIGINT, SIGTERM and
// SIGHUP wait: whichever thread of the process the kernel gives them to, a
// handler of ours only notes them and returns, and system calls go on where
// they were (SA_RESTART). Once the new file has taken the old one's name, or
// its own name is gone, the program's own dispositions come back and each
// signal that came meanwhile is raised again in the replacing thread. So a
// program that the signal ends ends with the old file or the new one and no
// other name, and a program whose own handler returns (to close in an
// orderly way, say) gets its save whole, as if the signal had come a moment
// later. Signals the program ignores stay ignored.
//
// One replacement runs at a time in the process. The state below is set by
// the replacing thread before the handler is put in place and read after it
// is gone; the handler itself touches only the flags.
std::mutex gReplacing;
volatile sig_atomic_t gArrived[std::size(kSignals)];

extern "C" void NoteSignal(int signal)
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal) gArrived[i] = 1;
}

class SignalsWait {
public:
    SignalsWait() : lock_(gReplacing)
    {
        struct sigaction action {};
        action.sa_handler = NoteSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            gArrived[i] = 0;
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
            taken_[i] = previous_[i].sa_handler != SIG_IGN;
            if (taken_[i]) ::sigaction(kSignals[i], &action, &previous_[i]);
        }
    }
    ~SignalsWait()
    {
        const int savedErrno = errno;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            if (taken_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            if (taken_[i] && gArrived[i] != 0) ::raise(kSignals[i]);
        errno = savedErrno;
    }
    SignalsWait(const SignalsWait&) = delete;
    SignalsWait& operator=(const SignalsWait&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    struct sigaction previous_[std::size(kSignals)] {};
    bool taken_[std::size(kSignals)] {};
};

// A short name that no other file in the folder has, whatever the length of
// the target's name.
std::string HiddenName()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = ".quelvarin-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % 36];
    return name;
}

// The owner, group and permission bits of the file being replaced, as far as
// the user may set them; a set-user-ID or set-group-ID bit only with its owner
// or group.
void KeepOwnerAndMode(int fd, const struct stat& old)
{
    mode_t mode = old.st_mode & 07777;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        mode &= ~S_ISUID;
        if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= ~S_ISGID;
    }
    ::fchmod(fd, mode);
}

std::optional<std::string> Fill(int fd, const struct stat* old, const Writer& write)
{
    if (old != nullptr) KeepOwnerAndMode(fd, *old);
    std::string error;
    if (!write(fd, error)) return error.empty() ? ErrorText(EIO) : error;
    if (::fsync(fd) != 0) return ErrorText(errno);
    return std::nullopt;
}

// Gives the unnamed file `fd` the name `name` in `folder`; fails with EEXIST
// when the name is taken.
bool Link(int fd, int folder, const std::string& name)
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, root can still link the descriptor itself.
    if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) return false;
    return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Makes the folder's new entry last: without this a power cut soon after
// the save can lose the new name, even though the file's bytes are on disk.
// A folder that the user may not read cannot be opened to sync it, and some
// file systems cannot sync a folder; both are left as they are.
Replaced SyncFolder(int folder)
{
    const Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) return Done();
    if (::fsync(opened.get()) != 0 && errno != EINVAL && errno != EROFS)
        return {Replaced::Status::NotYetOnDisk, ErrorText(errno)};
    return Done();
}

Replaced LinkIn(int fd, int folder, const std::string& name, bool replacing)
{
    if (!replacing) {
        if (Link(fd, folder, name)) return SyncFolder(folder);
        if (errno != EEXIST) return Failed(errno);
    }
    // A link cannot replace a name, so the complete file gets a hidden name
    // and is renamed over the old one at once.
    {
        SignalsWait waiting;
        std::string hidden;
        for (int attempt = 0;; ++attempt) {
            hidden = HiddenName();
            if (Link(fd, folder, hidden)) break;
            if (errno != EEXIST || attempt == 100) return Failed(errno);
        }
        if (::renameat(folder, hidden.c_str(), folder, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folder, hidden.c_str(), 0);
            return Failed(error);
        }
    }
    return SyncFolder(folder);
}

// A temporary file with a name, for file systems that cannot make one
// without: removed when it goes out of scope before it was renamed. Signals
// wait while it has its name (SignalsWait).
class NamedTemporary {
public:
    explicit NamedTemporary(int folder) : folder_(folder) {}
    ~NamedTemporary()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
    }
    NamedTemporary(const NamedTemporary&) = delete;
    NamedTemporary& operator=(const NamedTemporary&) = delete;

    bool Create()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = HiddenName();
            fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ >= 0) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }

    bool RenameTo(const std::string& name)
    {
        if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) return false;
        name_.clear();
        return true;
    }

private:
    SignalsWait waiting_;  // made first and gone last: the name lives inside it
    int folder_;
    int fd_ = -1;
    std::string name_;
};

Replaced WriteNamed(int folder, const std::string& name, const struct stat* old, const Writer& write)
{
    {
        NamedTemporary temporary(folder);
        if (!temporary.Create()) return Failed(errno);
        if (auto error = Fill(temporary.fd(), old, write)) return {Replaced::Status::Failed, *error};
        if (!temporary.RenameTo(name)) return Failed(errno);
    }
    return SyncFolder(folder);
}

// What open() says when the kernel or the file system cannot make a file
// without a name.
bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

}  // namespace

Replaced ReplaceFileAt(int folder, const std::string& name, const struct stat* old, const Writer& write)
{
    const Descriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (NoUnnamedFiles(errno)) return WriteNamed(folder, name, old, write);
        return Failed(errno);
    }
    if (auto error = Fill(file.get(), old, write)) return {Replaced::Status::Failed, *error};
    return LinkIn(file.get(), folder, name, old != nullptr);
}

std::optional<std::string> ReplaceFile(const std::string& path, const struct stat* old, const Writer& write)
{
    const std::filesystem::path target(path);
    const std::string folderName = target.has_parent_path() ? target.parent_path().string() : ".";
    const Descriptor folder(::open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return ErrorText(errno);
    const Replaced replaced = ReplaceFileAt(folder.get(), target.filename().string(), old, write);
    if (replaced.status == Replaced::Status::Done) return std::nullopt;
    return replaced.error;
}

}  // namespace files
