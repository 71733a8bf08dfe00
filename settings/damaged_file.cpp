#include "settings/damaged_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace settings {
namespace {

enum class Slot {
    Free,   // nothing has the name
    Same,   // the name is the file's own already
    Taken,  // another file, or anything that cannot be looked at, has it
};

Slot Look(int folder, const std::string& candidate, const struct stat& file)
{
    struct stat there {};
    if (::fstatat(folder, candidate.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Slot::Free : Slot::Taken;
    return there.st_dev == file.st_dev && there.st_ino == file.st_ino ? Slot::Same : Slot::Taken;
}

// What linkat() says when the system allows no second name for this file
// (protected hard links, a file system without them).
bool NoLink(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == EXDEV;
}

}  // namespace

std::string KeptName(const std::string& name, int number)
{
    return number == 1 ? name + ".damaged" : name + ".damaged." + std::to_string(number);
}

std::optional<std::string> FirstFreeKeptName(int folder, const std::string& name, const struct stat& file)
{
    for (int number = 1; number <= kKeptNames; ++number) {
        std::string candidate = KeptName(name, number);
        if (Look(folder, candidate, file) != Slot::Taken) return candidate;
    }
    return std::nullopt;
}

Kept KeepBeside(int folder, const std::string& name, const struct stat& file)
{
    for (int number = 1; number <= kKeptNames; ++number) {
        const std::string candidate = KeptName(name, number);
        // A name taken between the look and the link is looked at again.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const Slot slot = Look(folder, candidate, file);
            if (slot == Slot::Same) return {candidate, false, {}};
            if (slot == Slot::Taken) break;
            if (::linkat(folder, name.c_str(), folder, candidate.c_str(), 0) == 0) return {candidate, false, {}};
            if (errno == EEXIST) continue;
            if (!NoLink(errno)) return {{}, false, std::strerror(errno)};
            if (::renameat2(folder, name.c_str(), folder, candidate.c_str(), RENAME_NOREPLACE) == 0)
                return {candidate, true, {}};
            if (errno == EEXIST) continue;
            return {{}, false, std::strerror(errno)};
        }
    }
    return {{}, false, "every name from " + KeptName(name, 1) + " to " + KeptName(name, kKeptNames) + " is taken"};
}

void PutBack(int folder, const std::string& name, const Kept& kept)
{
    if (kept.moved) ::renameat2(folder, kept.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE);
}

}  // namespace settings
