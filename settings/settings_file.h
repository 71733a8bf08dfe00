// Loading settings.dat at start-up and saving it when the main window closes.
#pragma once

#include "render/display_settings.h"

#include <filesystem>
#include <string>

namespace settings {

// The file lies in the current directory of the process.
inline constexpr const char* kSettingsFileName = "settings.dat";

struct LoadResult {
    enum class Status {
        FirstRun,  // no readable file: missing, not a regular file, not openable
        Loaded,    // all seven fields read, the flags applied
        Damaged,   // the fields before the fault were read; `message` says which failed and why
    };
    Status status;
    std::string message;  // one line, for standard error; empty unless Damaged
};

// Reads the file into `settings`. A damaged file keeps the fields read before
// the fault, field by field in file order, and leaves the rest as they were;
// the flags are applied (a stored 1 switches on, anything else off) only when
// all seven fields were read. Never blocks on a FIFO, never reads more of the
// file than the fields need (give or take a doubling), and never allocates
// more for an announced length than the file holds.
LoadResult LoadSettings(const std::filesystem::path& file, render::DisplaySettings& settings);

struct SaveResult {
    enum class Status {
        Saved,
        NotWritten,  // the old file, if any, is as it was; `reason` says why
    };
    Status status;
    std::string reason;
};

// Sets the stored copies of the flags from the current ones and writes all
// seven fields to a new file in the same directory, which then replaces the
// old one in a single rename: a failure at any point leaves the old file byte
// for byte and no stray file behind. A settings file without write permission
// is never replaced, and a directory without write permission gets nothing,
// even for root. Nobody needs to look at the result: closing goes on.
SaveResult SaveSettings(const std::filesystem::path& file, render::DisplaySettings& settings);

}  // namespace settings
