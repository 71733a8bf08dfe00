#include "files/own_group.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace files {
namespace {

// The system's answers go into a buffer of this size at first, doubled while
// it is too small, up to the largest size below: a group database entry
// longer than that counts as open to others.
constexpr std::size_t kFirstBuffer = 4096;
constexpr std::size_t kLargestBuffer = std::size_t{1} << 24;

// Looks up with `lookup(entry, buffer, size, result)`, a getXXX_r function
// bound to its key; false when there is no entry or it cannot be read.
template <typename Entry, typename Lookup>
bool LookUp(Entry& entry, std::vector<char>& buffer, Lookup lookup)
{
    for (std::size_t size = kFirstBuffer; size <= kLargestBuffer; size *= 2) {
        buffer.resize(size);
        Entry* result = nullptr;
        const int error = lookup(&entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE) continue;
        return error == 0 && result != nullptr;
    }
    return false;
}

// Whether the user named `name` in a group's member list is the user.
bool IsTheUser(const char* name, uid_t user)
{
    passwd entry {};
    std::vector<char> buffer;
    return LookUp(entry, buffer, [name](passwd* e, char* b, std::size_t s, passwd** r) {
               return ::getpwnam_r(name, e, b, s, r);
           }) &&
           entry.pw_uid == user;
}

// Whether every member that a group entry's member list `members` names is
// the user; `any` is set when one is.
bool ListedMembersAreTheUser(char** members, uid_t user, bool& any)
{
    for (char** member = members; member != nullptr && *member != nullptr; ++member) {
        if (!IsTheUser(*member, user)) return false;
        any = true;
    }
    return true;
}

// Whether every user whose primary group is `group` is the user; `any` is
// set when there is at least one.
bool PrimaryMembersAreTheUser(gid_t group, uid_t user, bool& any)
{
    std::vector<char> buffer(kFirstBuffer);
    bool alone = true;
    ::setpwent();
    for (;;) {
        passwd entry {};
        passwd* result = nullptr;
        const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < kLargestBuffer) {
            buffer.resize(buffer.size() * 2);  // the same entry again, with room for it
            continue;
        }
        if (error != 0 || result == nullptr) {
            // ENOENT is the end of the list; anything else leaves it unread.
            if (error != 0 && error != ENOENT) alone = false;
            break;
        }
        if (entry.pw_gid != group) continue;
        any = true;
        if (entry.pw_uid != user) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

// Whether every member that the group database's entries with the id
// `group` list is the user: there may be several such entries (groupadd -o
// makes them), and the system gives a user the id of each one it is listed
// in. `any` is set when one lists the user.
bool EveryEntryListsOnlyTheUser(gid_t group, uid_t user, bool& any)
{
    std::vector<char> buffer(kFirstBuffer);
    bool alone = true;
    ::setgrent();
    for (;;) {
        struct group entry {};
        struct group* result = nullptr;
        const int error = ::getgrent_r(&entry, buffer.data(), buffer.size(), &result);
        if (error == ERANGE && buffer.size() < kLargestBuffer) {
            buffer.resize(buffer.size() * 2);  // the same entry again, with room for it
            continue;
        }
        if (error != 0 || result == nullptr) {
            // ENOENT is the end of the list; anything else leaves it unread.
            if (error != 0 && error != ENOENT) alone = false;
            break;
        }
        if (entry.gr_gid != group) continue;
        if (!ListedMembersAreTheUser(entry.gr_mem, user, any)) {
            alone = false;
            break;
        }
    }
    ::endgrent();
    return alone;
}

}  // namespace

bool IsUsersOwnGroup(gid_t group)
{
    const uid_t user = ::geteuid();
    // The entry the system gives for the id, which may come from a database
    // that does not list all of its entries, and every entry listed.
    struct group entry {};
    std::vector<char> buffer;
    if (!LookUp(entry, buffer, [group](struct group* e, char* b, std::size_t s, struct group** r) {
            return ::getgrgid_r(group, e, b, s, r);
        }))
        return false;

    bool any = false;
    return ListedMembersAreTheUser(entry.gr_mem, user, any) && EveryEntryListsOnlyTheUser(group, user, any) &&
           PrimaryMembersAreTheUser(group, user, any) && any;
}

}  // namespace files
