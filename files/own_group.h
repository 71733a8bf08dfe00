// Whether a folder's group is the user's own private group.
#pragma once

#include <sys/types.h>

namespace files {

// Whether the group `group` has exactly one member, the user (the effective
// user): every user whose primary group it is, and every user that the
// member list of any group entry with that id names (an administrator may
// give one id several entries), is the user, and there is at least one. Then group write on a
// folder lets no one but the user in, as with the user-private groups that
// Debian gives every user. A group with no members, a group that another
// user belongs to, and a group the system cannot look up count as open to
// other users.
bool IsUsersOwnGroup(gid_t group);

}  // namespace files
