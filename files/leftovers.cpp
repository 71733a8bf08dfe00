#include "files/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace files {
namespace {

constexpr std::string_view kPrefix = ".quelvarin-";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLetters = 8;

// How long another replacement's cleaning is waited for before the
// replacement goes on without the mark; cleaning takes a moment, so only
// another user who holds the lock on purpose makes it wait that long.
constexpr int kMarkAttempts = 50;
constexpr auto kBetweenAttempts = std::chrono::milliseconds(10);

// Removes the leftover hidden names in the folder open as `folder`.
void RemoveLeftovers(int folder)
{
    DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (IsHiddenName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) continue;
        ::unlinkat(folder, name.c_str(), 0);
    }
}

}  // namespace

std::string HiddenName()
{
    std::random_device random;
    std::string name(kPrefix);
    for (std::size_t i = 0; i < kRandomLetters; ++i) name += kLetters[random() % kLetters.size()];
    return name;
}

bool IsHiddenName(std::string_view name)
{
    if (name.size() != kPrefix.size() + kRandomLetters || !name.starts_with(kPrefix)) return false;
    return name.substr(kPrefix.size()).find_first_not_of(kLetters) == std::string_view::npos;
}

FolderInUse::FolderInUse(int folder)
{
    Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) return;
    if (::flock(opened.get(), LOCK_EX | LOCK_NB) == 0) RemoveLeftovers(opened.get());
    // From here on shared, so that other replacements may run beside this
    // one but none cleans; the exclusive lock, if held, becomes shared.
    for (int attempt = 0; attempt < kMarkAttempts; ++attempt) {
        if (::flock(opened.get(), LOCK_SH | LOCK_NB) == 0) {
            lock_ = std::move(opened);
            return;
        }
        if (errno != EWOULDBLOCK) return;
        std::this_thread::sleep_for(kBetweenAttempts);
    }
}

}  // namespace files
