// The hidden names that a file being replaced has for a moment, and removing
// those that a kill at that moment left behind.
#pragma once

#include "files/descriptor.h"

#include <string>
#include <string_view>

namespace files {

// A fresh hidden name: ".quelvarin-" and eight of a-z and 0-9, short
// whatever the length of the name being replaced.
std::string HiddenName();

// Whether `name` is a hidden name as HiddenName makes them.
bool IsHiddenName(std::string_view name);

// Marks the open folder `folder` (O_PATH will do) as one where a file is
// being replaced, for as long as it lives: a shared lock (flock) on the
// folder. When no other replacement holds the folder, it first removes what
// earlier replacements that were killed left there: names that IsHiddenName
// accepts, given to regular files of the user's own, never following a link.
// A folder the user may not read is neither marked nor cleaned.
class FolderInUse {
public:
    explicit FolderInUse(int folder);

private:
    Descriptor lock_;
};

}  // namespace files
