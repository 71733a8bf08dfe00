// Keeping a settings file that the program could not decode beside the new
// one, before the first save over it: it may be another program's file of
// that name, or hold settings the user wants back.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace settings {

// The file as the load found it, and where it is to be kept.
struct DamagedFile {
    explicit DamagedFile(const struct stat& file, std::string keptAs)
        : device(file.st_dev), inode(file.st_ino), size(file.st_size), modified(file.st_mtim), keptAs(std::move(keptAs))
    {
    }

    // Whether `file` is still this file, unchanged: the same file number
    // alone may be a new file's that took the number of a removed one.
    bool Is(const struct stat& file) const
    {
        return file.st_dev == device && file.st_ino == inode && file.st_size == size &&
               file.st_mtim.tv_sec == modified.tv_sec && file.st_mtim.tv_nsec == modified.tv_nsec;
    }

    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    std::string keptAs;  // the first free name at load, as messages give the path; empty when none is free
};

// The names a damaged file `name` may be kept under, in this order:
// name.damaged, then name.damaged.2 to name.damaged.9.
inline constexpr int kKeptNames = 9;
std::string KeptName(const std::string& name, int number);

// The first of those names in the open folder `folder` that is free or
// already holds the file with status `file` (a second name for it); nothing
// when every one holds another file.
std::optional<std::string> FirstFreeKeptName(int folder, const std::string& name, const struct stat& file);

// How KeepBeside went.
struct Kept {
    std::string name;    // the name it is kept under now; empty when it could not be kept
    bool moved = false;  // the file was moved there, not given a second name: `name` is gone
    std::string error;   // why it could not be kept
};

// Gives the file `name` in `folder`, whose status is `file`, the first free
// of its kept names, as a second name (a hard link, made within the folder's
// descriptor, so no symbolic link is followed) where the system allows it,
// else by moving it there; a name that another file took meanwhile is never
// replaced. Nothing is done when one of those names already holds the file.
Kept KeepBeside(int folder, const std::string& name, const struct stat& file);

// After a save that failed: a file that KeepBeside moved goes back to `name`,
// unless something took that name meanwhile.
void PutBack(int folder, const std::string& name, const Kept& kept);

}  // namespace settings
