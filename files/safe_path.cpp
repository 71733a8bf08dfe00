#include "files/safe_path.h"

#include "files/access_list.h"
#include "files/own_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string_view>

namespace files {
namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;
// The longest link target read; the kernel's own limit for a path.
constexpr std::size_t kMaxTarget = 4096;

// The names of `path` in order, without empty names and ".".
std::deque<std::string> Names(std::string_view path)
{
    std::deque<std::string> names;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") names.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder == ".") return name;
    if (folder == "/") return "/" + name;
    return folder + "/" + name;
}

Location Failed(int error)
{
    Location location;
    location.status = Location::Status::Failed;
    location.error = error;
    return location;
}

Location Refused(std::string reason)
{
    Location location;
    location.status = Location::Status::Refused;
    location.reason = std::move(reason);
    return location;
}

// The target of the link opened as `link` (O_PATH | O_NOFOLLOW).
bool ReadLink(int link, std::string& target)
{
    char buffer[kMaxTarget];
    const ssize_t size = ::readlinkat(link, "", buffer, sizeof buffer);
    if (size < 0) return false;
    if (static_cast<std::size_t>(size) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buffer, static_cast<std::size_t>(size));
    return true;
}

// Moves `here` to the folder `name` in it (".." or "/": the parent, the root).
bool Enter(Location& here, const char* name, std::string shown)
{
    Descriptor folder(::openat(here.folder.get(), name, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0) return false;
    here.folder = std::move(folder);
    here.folderStatus = status;
    here.folderPath = std::move(shown);
    return true;
}

// Makes a new entry of the folder last, as far as the user may open the
// folder to sync it.
void SyncFolder(int folder)
{
    const Descriptor opened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() >= 0) ::fsync(opened.get());
}

}  // namespace

bool OthersMayWrite(int folder, const struct stat& status)
{
    if ((status.st_mode & S_IWOTH) != 0) return true;
    // Under an access control list the group bits are its mask, which bounds
    // every named user and group as well as the owning group: without group
    // write, only the owner may write.
    if ((status.st_mode & S_IWGRP) == 0) return false;
    int error = 0;
    const std::optional<AccessList> list = AccessList::Read(folder, ".", error);
    if (!list) return true;  // a list that cannot be read may let anyone in
    const GroupClassWriters writers = list->Writers();
    if (writers.owningGroup && !IsUsersOwnGroup(status.st_gid)) return true;
    const uid_t user = ::geteuid();
    for (const uid_t named : writers.users)
        if (named != user && named != 0) return true;
    for (const gid_t named : writers.groups)
        if (!IsUsersOwnGroup(named)) return true;
    return false;
}

bool OnlyUserMayChange(int folder, const struct stat& status)
{
    return (status.st_uid == ::geteuid() || status.st_uid == 0) && !OthersMayWrite(folder, status);
}

Location Locate(const std::string& path, MissingFolders missing, LastFolder last)
{
    std::deque<std::string> names = Names(path);
    if (names.empty()) return Failed(path.empty() ? ENOENT : EISDIR);

    const char* start = path[0] == '/' ? "/" : ".";
    Location here;
    here.folder = Descriptor(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
    here.folderPath = std::string(1, start[0]);
    if (here.folder.get() < 0 || ::fstat(here.folder.get(), &here.folderStatus) != 0) return Failed(errno);

    // The folder where the path's own last name is looked up, links before
    // it followed, is the one that `last` speaks of.
    long namesBeforeFileName = static_cast<long>(names.size()) - 1;
    int links = 0;
    for (;;) {
        const std::string name = std::move(names.front());
        names.pop_front();
        const bool lastName = names.empty();
        std::string shown = Join(here.folderPath, name);
        if (namesBeforeFileName-- == 0 && last == LastFolder::Own) {
            if (here.folderStatus.st_uid != ::geteuid())
                return Refused("the folder " + here.folderPath + " belongs to another user; it is not used");
            if (OthersMayWrite(here.folder.get(), here.folderStatus))
                return Refused("the folder " + here.folderPath + " may be written by other users; it is not used");
        }
        if (name == "..") {
            if (lastName) return Failed(EISDIR);
            if (!Enter(here, "..", std::move(shown))) return Failed(errno);
            continue;
        }

        Descriptor entry(::openat(here.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.get() < 0 && errno == ENOENT && !lastName && missing == MissingFolders::Make) {
            if (::mkdirat(here.folder.get(), name.c_str(), 0700) == 0)
                SyncFolder(here.folder.get());
            else if (errno != EEXIST)
                return Failed(errno);
            entry = Descriptor(::openat(here.folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (entry.get() < 0 && errno == ENOENT && lastName) {  // nothing there yet
            here.name = name;
            break;
        }
        struct stat status {};
        if (entry.get() < 0 || ::fstat(entry.get(), &status) != 0) return Failed(errno);

        // Another user's name in a folder that others may change could have
        // been put there to steer the program elsewhere; only root could
        // have made a name of root's.
        const bool foreign =
            status.st_uid != ::geteuid() && status.st_uid != 0 && !OnlyUserMayChange(here.folder.get(), here.folderStatus);
        if (S_ISLNK(status.st_mode)) {
            if (foreign)
                return Refused(shown +
                               " is a symbolic link that another user made in a folder others may write to; it is "
                               "not followed");
            std::string target;
            if (++links > kMaxLinks) return Failed(ELOOP);
            if (!ReadLink(entry.get(), target)) return Failed(errno);
            if (target.empty()) return Failed(ENOENT);
            std::deque<std::string> more = Names(target);
            if (more.empty() && names.empty()) return Failed(EISDIR);  // a link to a folder where a file belongs
            if (namesBeforeFileName >= 0) namesBeforeFileName += static_cast<long>(more.size());
            names.insert(names.begin(), more.begin(), more.end());
            if (target[0] == '/' && !Enter(here, "/", "/")) return Failed(errno);
            continue;
        }
        if (lastName) {
            here.name = name;
            break;
        }
        if (!S_ISDIR(status.st_mode)) return Failed(ENOTDIR);
        if (foreign)
            return Refused(shown + " is a folder that another user made in a folder others may write to; it is not used");
        here.folder = std::move(entry);
        here.folderStatus = status;
        here.folderPath = std::move(shown);
    }

    here.status = Location::Status::Found;
    return here;
}

}  // namespace files
