// Loading settings.dat at start-up and saving it when the main window closes.
#pragma once

#include "render/display_settings.h"
#include "settings/damaged_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace settings {

// The file lies in the current directory of the process.
inline constexpr const char* kSettingsFileName = "settings.dat";

// What the folder that holds the file must be.
enum class Folder {
    Any,  // any folder, such as the current one, even one that others may write to
    Own,  // the user's own, and not writable by other users
};

struct LoadResult {
    enum class Status {
        FirstRun,    // no settings file: nothing there, or something that is not a regular file
        Loaded,      // all seven fields read, the flags applied
        Damaged,     // the fields before the fault were read; `message` says which failed and why
        Refused,     // nothing read: the way to the file may have been laid by another user; `message` says how
        Unreadable,  // a file is there, but it or the way to it cannot be opened or read (no read
                     // permission, an I/O error), or it is larger than kMaxSettingsSize: nothing
                     // read, and it must not be saved over; `message` says why
    };
    Status status;
    std::string message;  // one line, for standard error; empty unless Damaged, Refused or Unreadable
    std::optional<DamagedFile> damaged = {};  // Damaged: the file, to be kept beside before the first save over it
};

// Reads the file into `settings`. A damaged file keeps the fields read before
// the fault, field by field in file order, and leaves the rest as they were;
// the flags are applied (a stored 1 switches on, anything else off) only when
// all seven fields were read. Never blocks on a FIFO, never reads more of the
// file than the fields need (give or take a doubling), and never allocates
// more for an announced length than the file holds. A file larger than
// kMaxSettingsSize is not read at all (Unreadable).
//
// The way to the file is walked as a save walks it (below): a symbolic link
// or folder that another user could have planted is not followed, and the
// file is not read at all, so nothing of another user's choosing ends up in
// the settings, nor in a message.
LoadResult LoadSettings(const std::filesystem::path& file, render::DisplaySettings& settings,
                        Folder folder = Folder::Any);

struct SaveResult {
    enum class Status {
        Saved,
        NotYetOnDisk,  // the new file took the old one's place, but its folder could not be synced, so
                       // a power cut soon after may still bring back the old one; `reason` says why
        NotWritten,    // the old file, if any, is as it was; `reason` says why
    };
    Status status;
    std::string reason;
    std::string keptAs = {};  // where this save kept the damaged file before saving over it, if it did
};

// Sets the stored copies of the flags from the current ones and writes all
// seven fields to a new file that replaces the old one in a single step, so
// that a failure or a kill at any moment, kill -9 included, leaves the old
// file byte for byte or the new one, and no other file but, after a kill -9
// at the last moment, one under a hidden name that the next save removes
// (files::ReplaceFileAt). The new file keeps
// the old one's access control list and permission bits (and owner and group
// where the user may set them); where the list cannot be kept, nothing is
// saved.
//
// A settings file that is a symbolic link is written where the link points,
// and the link stays; a dangling link gets its file made where it points, as
// opening it for writing would. On the whole way to the file, a link or a
// folder that another user made in a folder that others may write to is not
// followed, and nothing is saved; with Folder::Own, neither is a last folder
// that belongs to another user or that others may write to. Missing folders
// on the way are made, mode 0700; a new file gets 0666 less the umask. A settings
// file without write permission is never replaced, and a directory without
// write permission gets nothing, even for root; anything but a regular file
// is left alone. `reason` says in one line why nothing was written. Closing
// goes on either way.
//
// With `damaged` (what the load found), a file that is still the damaged one
// is first kept beside under its first free kept name (KeepBeside); when it
// cannot be kept, nothing is saved over it. Once saved over, the name holds
// another file, so later saves keep nothing.
SaveResult SaveSettings(const std::filesystem::path& file, render::DisplaySettings& settings,
                        Folder folder = Folder::Any, const DamagedFile* damaged = nullptr);

// The bytes that SaveSettings would write for `settings` as they stand, the
// stored copies of the flags taken from the current ones; `settings` itself
// is not changed.
std::vector<std::uint8_t> SettingsFileBytes(render::DisplaySettings settings);

// Writes `bytes` (from SettingsFileBytes) as SaveSettings writes its file. It
// touches no settings record, so any thread may call it, one at a time.
SaveResult SaveSettingsBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes,
                             Folder folder = Folder::Any, const DamagedFile* damaged = nullptr);

}  // namespace settings
