// Writing a regular file in place of another, whole or not at all.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

namespace files {

// Writes the new file's bytes to `fd`; false, with `error` set, when it cannot.
using Writer = std::function<bool(int fd, std::string& error)>;

// Writes a new file through `write` and puts it at `path` in one step.
//
// The new file is made without a name in the folder of `path` (O_TMPFILE)
// and linked in only once it is complete and on disk, so a failure or a kill
// at any moment, kill -9 included, leaves the old file byte for byte and no
// other file. Where the file system cannot make a file without a name, a
// short hidden name in the same folder is used instead, removed on any
// failure and on SIGINT, SIGTERM and SIGHUP, whichever thread of the process
// they reach. Once the new name is in place the folder is synced too, so
// that the name survives a power cut.
//
// `path` names a regular file or nothing: it is replaced as a name, so a
// symbolic link there would be replaced by the file; callers resolve links
// first. `old` is the status of the file being replaced, or null for a new
// file: the new file keeps its permission bits, and its owner and group as
// far as the user may set them. A new file gets 0666 less the umask.
//
// Returns nothing on success, else why nothing was written, in the words of
// strerror ("No space left on device").
std::optional<std::string> ReplaceFile(const std::string& path, const struct stat* old, const Writer& write);

// The same for the name `name` in the open folder `folder` (a descriptor,
// O_PATH will do), for callers that found the folder themselves.
std::optional<std::string> ReplaceFileAt(int folder, const std::string& name, const struct stat* old,
                                         const Writer& write);

}  // namespace files
