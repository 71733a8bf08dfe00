// Running part of a test as a user who is not root. The tests run as root in
// CI, where files cannot be kept from the test itself; a forked child that
// has given up root can be refused like any user.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test_support {

struct User {
    uid_t uid;
    gid_t gid;
};

// The user a root test runs its unprivileged parts as: nobody. A test that
// does not run as root is already unprivileged and stays who it is.
inline User UnprivilegedUser()
{
    if (::geteuid() != 0) return {::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
}

// In a forked child: becomes `user` for good. Uses only system calls, so it
// is safe between fork and exec. False when the system refuses.
inline bool BecomeUser(const User& user)
{
    if (::geteuid() == user.uid) return true;
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) return false;
    return ::getuid() == user.uid && ::geteuid() == user.uid && ::setuid(0) != 0;
}

// Exit status of a child that could not give up root.
inline constexpr int kCannotDropRoot = 125;

// Runs `body` in a forked child as the unprivileged user and returns the exit
// status it gives (kCannotDropRoot when it could not become that user, -1
// when it died of a signal).
inline int RunUnprivileged(const std::function<int()>& body)
{
    const User user = UnprivilegedUser();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(BecomeUser(user) ? body() : kCannotDropRoot);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
