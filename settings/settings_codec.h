// The seven fields of settings.dat, back to back with no header:
//   1 pattern code            int32
//   2 top caption             archive string
//   3 bottom caption          archive string
//   4 default top caption     archive string
//   5 default bottom caption  archive string
//   6 text flag               int32 (storedShowText)
//   7 thick-lines flag        int32 (storedThickLines)
#pragma once

#include "render/display_settings.h"
#include "settings/archive.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace settings {

// The most bytes a settings file may have: 1 MiB. The program writes a few
// hundred, and a caption the user types is at most 15 characters, so only a
// file made to harm comes near it. A larger file, or larger stored bytes on
// the page, is not read at all: nothing is allocated for it and nothing of it
// is taken, as with a file that cannot be read.
inline constexpr std::size_t kMaxSettingsSize = std::size_t{1} << 20;

// The field that could not be read, and why.
struct FieldError {
    std::string field;
    ReadFault fault;

    std::string Message() const { return field + ": " + fault.message; }
};

// The seven fields as they stand, including the stored copies of the flags.
std::vector<std::uint8_t> EncodeSettings(const render::DisplaySettings& settings);

// Reads the fields in file order, each into its member as soon as it is read;
// at the first field that cannot be read it stops, leaving that field and the
// ones after it untouched. Bytes after field 7 are ignored.
std::optional<FieldError> DecodeSettings(std::span<const std::uint8_t> bytes,
                                         render::DisplaySettings& settings);

// Loads the whole of a settings file's bytes into `settings`, as the program
// loads its settings.dat: the fields in file order up to the first that cannot
// be read, and the flags applied (a stored 1 switches on, anything else off)
// only when all seven were read.
std::optional<FieldError> LoadSettingsBytes(std::span<const std::uint8_t> bytes,
                                            render::DisplaySettings& settings);

}  // namespace settings
