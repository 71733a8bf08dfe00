// A file's or folder's access control list: who besides its owner may write
// to it, and handing the list on to a file that takes its place.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

namespace files {

// Those whom the group permission bits speak for and who may write, the
// list's mask allowing: the owning group, and the users and groups that the
// list names.
struct GroupClassWriters {
    bool owningGroup = false;
    std::vector<uid_t> users;
    std::vector<gid_t> groups;
};

// The access control list of one file or folder, or only its permission bits
// where the file system keeps no lists.
class AccessList {
public:
    // Reads the list of the entry `name` in the open folder `folder` (O_PATH
    // will do; "." for the folder itself), a regular file or a folder; a
    // symbolic link there is not followed. Nothing, with `error` set to an
    // errno value, when the list cannot be read.
    static std::optional<AccessList> Read(int folder, const char* name, int& error);

    GroupClassWriters Writers() const;

    // Gives the file open for writing as `fd` this list, and with it the
    // permission bits the list holds: the owner's, the others', and the
    // mask or the group's. Returns 0, or an errno value when the list cannot
    // be set. Where the file system keeps no lists, this leaves `fd` as it is.
    int GiveTo(int fd) const;

private:
    struct Free {
        void operator()(void* list) const;
    };
    std::unique_ptr<void, Free> list_;  // null where the file system keeps no lists
    mode_t mode_ = 0;                   // the permission bits, read with the list
};

}  // namespace files
