// The archive's field forms: little-endian 32-bit integers and length-prefixed
// strings, as settings.dat stores them.
//
// String length prefix, as written for a string of n bytes:
//   n 0 to 254        one byte n
//   n 255 to 65533    0xFF, then n as 16 bits
//   n 65534 and more  0xFF, 0xFFFF, then n as 32 bits
// The reader takes any of these forms for any length that fits, and also
// 0xFF 0xFFFE followed by a second prefix of the forms above: a string of n
// 16-bit characters (2n bytes of UTF-16LE), which it turns into Windows-1252.
#pragma once

#include "settings/byte_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Why a read failed, in words, and how many bytes from the start the read
// needed: more than the bytes it was given.
struct ReadFault {
    std::string message;
    std::uint64_t neededSize = 0;
};

// Each read stores into `out` only when it succeeds.
std::optional<ReadFault> ReadInt32LE(ByteReader& reader, std::int32_t& out);
std::optional<ReadFault> ReadArchiveString(ByteReader& reader, std::string& out);

void WriteInt32LE(std::vector<std::uint8_t>& out, std::int32_t value);
// `text` is Windows-1252 bytes, written as they are with the shortest prefix.
void WriteArchiveString(std::vector<std::uint8_t>& out, std::string_view text);

}  // namespace settings
