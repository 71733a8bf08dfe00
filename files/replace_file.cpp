#include "files/replace_file.h"

#include "files/access_list.h"
#include "files/descriptor.h"
#include "files/leftovers.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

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

// Holds back SIGINT, SIGTERM and SIGHUP in the calling thread for as long as
// it lives. Together with SignalsTakenHere, which sends these signals from
// every other thread to this one, a name is never left half made or half
// removed.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kSignals) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// While a file being replaced has a name of its own, SIGINT, SIGTERM and
// SIGHUP are taken by the thread that replaces it, whichever thread of the
// process the kernel gives them to: any other thread passes them on to that
// one. That thread alone makes and removes names, with the signals held, so
// the handler finds a temporary name whole or not at all. Then one of two
// things happens, as the program itself would meet the signal:
// - a signal that would end the program (its disposition is the default)
//   removes the temporary file and ends it at once: the old file stays;
// - a signal that the program handles itself waits until the replacement is
//   over, and is raised again then, with the program's handler back in
//   place: the new file is whole, and the handler finds it so.
// Signals the program ignores stay ignored.
//
// The state below is written only by that thread, with the signals held
// there, and read by the handler only in that thread; other threads read
// only the thread's id, an atomic.
std::mutex gReplacing;  // one replacement at a time in the process
std::atomic<pid_t> gTakingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);
volatile sig_atomic_t gHasTemporary = 0;
int gTemporaryFolder = -1;
char gTemporaryName[32];
struct sigaction gPrevious[std::size(kSignals)];
bool gCaught[std::size(kSignals)];
volatile sig_atomic_t gWaiting[std::size(kSignals)];

void RestoreDispositions()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (gCaught[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
}

extern "C" void TakeSignal(int signal)
{
    const int savedErrno = errno;
    const pid_t taker = gTakingThread.load();
    if (taker != ::gettid() && ::tgkill(::getpid(), taker, signal) == 0) {
        errno = savedErrno;
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal || gPrevious[i].sa_handler == SIG_DFL) continue;
        gWaiting[i] = 1;  // the program's own handler runs once the replacement is over
        errno = savedErrno;
        return;
    }
    if (gHasTemporary) ::unlinkat(gTemporaryFolder, gTemporaryName, 0);
    gHasTemporary = 0;
    RestoreDispositions();
    ::raise(signal);  // now with the disposition the program had before
    errno = savedErrno;
}

class SignalsTakenHere {
public:
    SignalsTakenHere() : lock_(gReplacing)
    {
        SignalsHeld held;
        gTakingThread = ::gettid();
        struct sigaction action {};
        action.sa_handler = TakeSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            gWaiting[i] = 0;
            ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
            gCaught[i] = gPrevious[i].sa_handler != SIG_IGN;
            if (gCaught[i]) ::sigaction(kSignals[i], &action, nullptr);
        }
    }
    // The temporary name, if any, is removed first. A signal that reached
    // another thread just before is passed on to this one and meets the
    // program's own disposition here, as do the signals that waited.
    ~SignalsTakenHere()
    {
        const int savedErrno = errno;
        SignalsHeld held;
        if (gHasTemporary) ::unlinkat(gTemporaryFolder, gTemporaryName, 0);
        gHasTemporary = 0;
        RestoreDispositions();
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            if (gCaught[i] && gWaiting[i] != 0) ::raise(kSignals[i]);  // delivered once `held` is gone
        errno = savedErrno;
    }
    SignalsTakenHere(const SignalsTakenHere&) = delete;
    SignalsTakenHere& operator=(const SignalsTakenHere&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// What the new file takes over from the file it replaces.
struct Old {
    const struct stat* status = nullptr;  // null for a new file
    std::optional<AccessList> access;     // its access control list
};

// The owner, group, permission bits and access control list of the file
// being replaced, as far as the user may set the owner and group; a
// set-user-ID or set-group-ID bit only with its owner or group. A list that
// cannot be set fails the replacement: the new file would let in others than
// the old one did, or keep out some it let in.
std::optional<std::string> KeepOwnerAndAccess(int fd, const Old& old)
{
    const struct stat& status = *old.status;
    mode_t mode = status.st_mode & 07777;
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
        mode &= ~S_ISUID;
        if (::fchown(fd, static_cast<uid_t>(-1), status.st_gid) != 0) mode &= ~S_ISGID;
    }
    ::fchmod(fd, mode);
    if (const int error = old.access->GiveTo(fd); error != 0)
        return "cannot give it the old file's access control list: " + ErrorText(error);
    return std::nullopt;
}

std::optional<std::string> Fill(int fd, const Old& old, const Writer& write)
{
    if (old.status != nullptr)
        if (auto error = KeepOwnerAndAccess(fd, old)) return error;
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
        SignalsTakenHere taken;
        SignalsHeld held;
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
// without: removed when it goes out of scope before it was renamed, and on
// SIGINT, SIGTERM and SIGHUP that would end the program (SignalsTakenHere).
class NamedTemporary {
public:
    explicit NamedTemporary(int folder) : folder_(folder) {}
    ~NamedTemporary()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    NamedTemporary(const NamedTemporary&) = delete;
    NamedTemporary& operator=(const NamedTemporary&) = delete;

    bool Create()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = HiddenName();
            SignalsHeld held;
            fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd_ >= 0) {
                std::snprintf(gTemporaryName, sizeof gTemporaryName, "%s", name.c_str());
                gTemporaryFolder = folder_;
                gHasTemporary = 1;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }

    bool RenameTo(const std::string& name)
    {
        SignalsHeld held;
        if (::renameat(folder_, gTemporaryName, folder_, name.c_str()) != 0) return false;
        gHasTemporary = 0;
        return true;
    }

private:
    SignalsTakenHere taken_;  // made first and gone last: the name lives inside it
    int folder_;
    int fd_ = -1;
};

Replaced WriteNamed(int folder, const std::string& name, const Old& old, const Writer& write)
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
    const FolderInUse inUse(folder);
    Old kept{old, std::nullopt};
    if (old != nullptr) {
        int error = 0;
        kept.access = AccessList::Read(folder, name.c_str(), error);
        if (!kept.access)
            return {Replaced::Status::Failed, "cannot read the old file's access control list: " + ErrorText(error)};
    }
    const Descriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (NoUnnamedFiles(errno)) return WriteNamed(folder, name, kept, write);
        return Failed(errno);
    }
    if (auto error = Fill(file.get(), kept, write)) return {Replaced::Status::Failed, *error};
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
