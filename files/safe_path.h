// Finding a file by its path without following a symbolic link, or entering
// a folder, that another user could have put on the way.
#pragma once

#include "files/descriptor.h"

#include <sys/stat.h>

#include <string>

namespace files {

// Whether missing folders on the way are made (mode 0700, the user's own).
enum class MissingFolders { Fail, Make };

// What the last folder on the way must be.
enum class LastFolder {
    Any,  // whatever the path leads to, such as the current folder
    Own,  // the user's own, and not writable by other users
};

struct Location {
    enum class Status {
        Found,    // `folder` holds `name`: no symbolic link, whether or not anything is there
        Refused,  // something on the way may have been put there by another user; `reason` says what
        Failed,   // the path cannot be walked; `error` is the errno (ENOENT: a folder is missing)
    };
    Status status = Status::Failed;
    Descriptor folder;             // the last folder, opened O_PATH
    struct stat folderStatus {};
    std::string name;              // the last name in it
    std::string folderPath;        // the last folder for messages, links resolved ("." for the current one)
    std::string reason;            // Refused: one line
    int error = 0;                 // Failed
    std::string Path() const { return folderPath == "." ? name : folderPath + "/" + name; }
};

// Walks `path` name by name from "/" or the current folder, on descriptors,
// so that nothing can be swapped in between a check and its use.
//
// A symbolic link is followed, and a folder entered, only when no other
// user could have put it there: when it belongs to the user (or root), or
// when it lies in a folder that only the user (and root) may change, i.e.
// one that belongs to the user or root and that others may not write to
// (OthersMayWrite: write for all, or for a group other than the user's own,
// or for another user or group that the folder's access control list names).
// With LastFolder::Own, the folder where the path's last name is looked up
// must belong to the user and be closed to others' writing. This is the
// kernel's protected_symlinks rule, widened from links to folders and from
// sticky folders to any folder others may write to, and it holds however
// the system itself is set. The last name, which may be a link, is judged
// the same way; what it names in the end is not opened.
Location Locate(const std::string& path, MissingFolders missing, LastFolder last);

// Whether users other than the folder's owner and root may write to the
// open folder `folder` (O_PATH will do) with status `status`: it is open to
// all, or open to a group that is not the user's own private group
// (IsUsersOwnGroup), as OpenSSH's strict modes judge a folder on Debian; or
// its access control list lets in, with write, a named user other than the
// user and root, or a named group other than the user's own. A list that
// cannot be read counts as one that lets others in.
bool OthersMayWrite(int folder, const struct stat& status);

// Whether only the user and root may add, remove or rename names in the
// open folder `folder` with status `status`.
bool OnlyUserMayChange(int folder, const struct stat& status);

}  // namespace files
