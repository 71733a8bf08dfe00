// Writing a regular file in place of another, whole or not at all.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace files {

// Writes the new file's bytes to `fd`; false, with `error` set, when it cannot.
using Writer = std::function<bool(int fd, std::string& error)>;

// How a replacement went.
struct Replaced {
    enum class Status {
        Done,          // the new file is in place, and on disk with its name
        NotYetOnDisk,  // the new file is in place, but its folder could not be synced: a power cut
                       // soon after may still bring the old file back; `error` says why
        Failed,        // the old file, if any, is as it was, and nothing else is left; `error` says why
    };
    Status status = Status::Failed;
    std::string error;  // in the words of strerror ("No space left on device"), at times after what failed
};

// Writes a new file through `write` and puts it at the name `name` in the
// open folder `folder` (a descriptor, O_PATH will do) in one step.
//
// The new file is made without a name in the folder (O_TMPFILE) and linked in
// only once it is complete and on disk, so a failure or a kill at any moment,
// kill -9 included, leaves the old file byte for byte. Where the file system
// cannot make a file without a name, a short hidden name in the same folder
// (HiddenName) is used instead, removed on any failure; so is one that the
// complete file has for a moment before it takes the old one's place. A
// kill -9 while such a name exists leaves it behind, and the next replacement in
// that folder removes it (FolderInUse), unless another one is under way there
// then. While such a name exists, SIGINT, SIGTERM and SIGHUP, whichever thread
// of the process they reach, are met as the program would meet them: one that
// would end the program removes the name and ends it, leaving the old file;
// one that the program handles itself waits until the replacement is over, so
// that the handler finds it whole. Once the new name is in place the folder is
// synced too, so that the name survives a power cut.
//
// `name` names a regular file or nothing: it is replaced as a name, so a
// symbolic link there would be replaced by the file; callers resolve links
// first. `old` is the status of the file being replaced, or null for a new
// file: the new file keeps its access control list and permission bits, and
// its owner and group as far as the user may set them; where the list cannot
// be read or given to the new file, nothing is replaced. A new file gets 0666
// less the umask (and what the folder's default list gives).
Replaced ReplaceFileAt(int folder, const std::string& name, const struct stat* old, const Writer& write);

// The same for `path`, relative to the current folder. Returns nothing once
// the new file is in place and on disk, else the error: nothing was written,
// or (rarely) the folder could not be synced.
std::optional<std::string> ReplaceFile(const std::string& path, const struct stat* old, const Writer& write);

}  // namespace files
