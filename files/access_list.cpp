#include "files/access_list.h"

#include "files/descriptor.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace files {
namespace {

// Reads the access list of the file or folder open as `fd` (O_PATH). The
// kernel reads extended attributes of such a descriptor only through its
// name under /proc; without /proc, the entry is opened again to read it.
acl_t ReadList(int fd, int folder, const char* name, bool isFolder)
{
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    acl_t list = ::acl_get_file(self, ACL_TYPE_ACCESS);
    if (list != nullptr || errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) return list;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0);
    const Descriptor opened(::openat(folder, name, flags));
    if (opened.get() < 0) return nullptr;
    struct stat was {}, is {};
    if (::fstat(fd, &was) != 0 || ::fstat(opened.get(), &is) != 0) return nullptr;
    if (was.st_dev != is.st_dev || was.st_ino != is.st_ino) {
        errno = ENOENT;  // the name was given to another file meanwhile
        return nullptr;
    }
    return ::acl_get_fd(opened.get());
}

bool MayWrite(acl_entry_t entry)
{
    acl_permset_t permissions = nullptr;
    return ::acl_get_permset(entry, &permissions) == 0 && ::acl_get_perm(permissions, ACL_WRITE) == 1;
}

}  // namespace

void AccessList::Free::operator()(void* list) const
{
    ::acl_free(list);
}

std::optional<AccessList> AccessList::Read(int folder, const char* name, int& error)
{
    const Descriptor fd(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        error = S_ISLNK(status.st_mode) ? ELOOP : EINVAL;
        return std::nullopt;
    }
    AccessList read;
    read.mode_ = status.st_mode & 0777;
    read.list_.reset(ReadList(fd.get(), folder, name, S_ISDIR(status.st_mode)));
    if (read.list_ == nullptr && errno != ENOTSUP) {
        error = errno;
        return std::nullopt;
    }
    return read;
}

GroupClassWriters AccessList::Writers() const
{
    GroupClassWriters writers;
    if (list_ == nullptr) {
        writers.owningGroup = (mode_ & S_IWGRP) != 0;
        return writers;
    }
    const acl_t list = static_cast<acl_t>(list_.get());
    // The mask, where there is one, bounds every entry below; a named entry
    // without a mask is no list the kernel keeps, and counts as it stands.
    bool maskAllows = true;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(list, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0 && tag == ACL_MASK) maskAllows = MayWrite(entry);
    }
    if (!maskAllows) return writers;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(list, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) != 0 || !MayWrite(entry)) continue;
        if (tag == ACL_GROUP_OBJ) writers.owningGroup = true;
        if (tag != ACL_USER && tag != ACL_GROUP) continue;
        // An entry whose id cannot be read names no one known: (uid_t) -1.
        void* qualifier = ::acl_get_qualifier(entry);
        if (tag == ACL_USER)
            writers.users.push_back(qualifier != nullptr ? *static_cast<uid_t*>(qualifier) : static_cast<uid_t>(-1));
        else
            writers.groups.push_back(qualifier != nullptr ? *static_cast<gid_t*>(qualifier) : static_cast<gid_t>(-1));
        if (qualifier != nullptr) ::acl_free(qualifier);
    }
    return writers;
}

int AccessList::GiveTo(int fd) const
{
    if (list_ == nullptr) return 0;
    const acl_t list = static_cast<acl_t>(list_.get());
    if (::acl_set_fd(fd, list) == 0) return 0;
    const int error = errno;
    // A file system that keeps no lists has nothing to give beyond the
    // permission bits, which a list of the owner, group and others is.
    if (error == ENOTSUP && ::acl_equiv_mode(list, nullptr) == 0) return 0;
    return error;
}

}  // namespace files
