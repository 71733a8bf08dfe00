// Preloaded into the program by the end-to-end tests only (LD_PRELOAD), to
// stand in for a failing disk where no real one can be had:
//
//   FAILING_IO_READ=NAME      read() from a regular file named NAME fails
//                             with EIO, as on a bad block
//   FAILING_IO_FOLDER_SYNC=1  fsync() of a folder fails with EIO
//   FAILING_IO_SET_ACL=1      setting a file's access control list fails with
//                             ENOTSUP, as on a file system that shows lists
//                             it cannot store
//
// Everything else goes to the C library as it is.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether `fd` is a regular file whose name (the last part of its path) is
// `name`.
bool IsFileNamed(int fd, const char* name)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, path, sizeof path - 1);
    if (size <= 0) return false;
    path[size] = '\0';
    const char* last = std::strrchr(path, '/');
    return std::strcmp(last != nullptr ? last + 1 : path, name) == 0;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const char* name = std::getenv("FAILING_IO_READ");
    if (name != nullptr && *name != '\0') {
        const int saved = errno;
        const bool failing = IsFileNamed(fd, name);
        errno = saved;
        if (failing) {
            errno = EIO;
            return -1;
        }
    }
    return realRead(fd, buffer, size);
}

int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync realFsync = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const char* folders = std::getenv("FAILING_IO_FOLDER_SYNC");
    struct stat status;
    if (folders != nullptr && std::strcmp(folders, "1") == 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return realFsync(fd);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    using Fsetxattr = int (*)(int, const char*, const void*, size_t, int);
    static const Fsetxattr realFsetxattr = reinterpret_cast<Fsetxattr>(dlsym(RTLD_NEXT, "fsetxattr"));
    const char* failing = std::getenv("FAILING_IO_SET_ACL");
    if (failing != nullptr && std::strcmp(failing, "1") == 0 && std::strcmp(name, "system.posix_acl_access") == 0) {
        errno = ENOTSUP;
        return -1;
    }
    return realFsetxattr(fd, name, value, size, flags);
}

}  // extern "C"
