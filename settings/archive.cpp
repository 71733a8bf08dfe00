/*
 * Reads and writes the archive's two field forms: 32-bit little-endian integers and
 * length-prefixed strings. Reads go through a ByteReader cursor, writes append to a byte vector.
 * ReadArchiveString first decodes the prefix with ReadStringLength, then takes that many bytes,
 * turning 16-bit text into Windows-1252. A failed read returns a ReadFault that says how many
 * bytes from the start the read needed.
 */
#include "settings/archive.h"

#include "gdi/windows1252.h"

#include <string>

namespace settings {
namespace {

constexpr std::uint8_t kEscape8 = 0xFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::uint16_t kEscape16 = 0xFFFF;

struct StringLength {
    std::uint32_t count = 0;  // characters
    bool wide = false;        // 16-bit characters
};

ReadFault EndsEarly(const ByteReader& reader, std::size_t wanted, const char* what)
{
    // The ByteReader leaves its cursor in place on a failed read, so position plus wanted is the
    // size needed: at position 10, a failed 2-byte read reports 12.
    return {std::string("the file ends before ") + what + " is complete", reader.position() + std::uint64_t{wanted}};
}

// One of the three plain prefixes, or the 16-bit marker followed by one of them.
std::optional<ReadFault> ReadStringLength(ByteReader& reader, StringLength& length)
{
    // Resets `wide`, so each string starts narrow and accepts the 16-bit marker once.
    length = {};
    for (;;) {
        const auto byte = reader.ReadU8();
        if (!byte) return EndsEarly(reader, 1, "the length prefix");
        if (*byte != kEscape8) {
            length.count = *byte;
            return std::nullopt;
        }
        const auto word = reader.ReadU16LE();
        if (!word) return EndsEarly(reader, 2, "the length prefix");
        // Only the first 0xFFFE marks wide text; a second one is taken as the count 65534. Bytes
        // FF FE FF 05 give wide, then count 5: ten bytes of UTF-16LE.
        if (*word == kWideMarker && !length.wide) {
            length.wide = true;  // a second prefix follows
            continue;
        }
        // 0xFFFF escapes to a 32-bit count; any other word is the count itself.
        if (*word != kEscape16) {
            length.count = *word;
            return std::nullopt;
        }
        const auto dword = reader.ReadU32LE();
        if (!dword) return EndsEarly(reader, 4, "the length prefix");
        length.count = *dword;
        return std::nullopt;
    }
}

std::string FromUtf16LE(std::span<const std::uint8_t> bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return gdi::Utf16ToWindows1252(text);
}

void WriteU8(std::vector<std::uint8_t>& out, std::uint8_t value)
{
    out.push_back(value);
}

void WriteU16LE(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void WriteU32LE(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    WriteU16LE(out, static_cast<std::uint16_t>(value));
    WriteU16LE(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::optional<ReadFault> ReadInt32LE(ByteReader& reader, std::int32_t& out)
{
    const auto value = reader.ReadU32LE();
    if (!value) return EndsEarly(reader, 4, "the 4-byte integer");
    out = static_cast<std::int32_t>(*value);
    return std::nullopt;
}

std::optional<ReadFault> ReadArchiveString(ByteReader& reader, std::string& out)
{
    StringLength length;
    if (auto fault = ReadStringLength(reader, length)) return fault;
    // Computed in 64 bits, so a wide count near 0xFFFFFFFF doubles without overflow.
    const std::uint64_t byteCount = length.wide ? 2 * std::uint64_t{length.count} : length.count;
    const auto text = reader.ReadBytes(byteCount);
    if (!text) {
        std::string message = "the length prefix announces " + std::to_string(length.count) +
                              (length.wide ? " 16-bit characters (" + std::to_string(byteCount) + " bytes)"
                                           : std::string(" characters")) +
                              ", more than the file holds";
        // The failed ReadBytes left the cursor just after the prefix, so this is the file size the
        // string would have needed.
        return ReadFault{std::move(message), reader.position() + byteCount};
    }
    // Narrow bytes are kept as they are, with no conversion.
    out = length.wide ? FromUtf16LE(*text) : std::string(text->begin(), text->end());
    return std::nullopt;
}

void WriteInt32LE(std::vector<std::uint8_t>& out, std::int32_t value)
{
    WriteU32LE(out, static_cast<std::uint32_t>(value));
}

void WriteArchiveString(std::vector<std::uint8_t>& out, std::string_view text)
{
    // The 32-bit form holds at most 0xFFFFFFFF; no caption comes near it.
    if (text.size() > 0xFFFFFFFFu) text = text.substr(0, 0xFFFFFFFFu);
    const std::size_t n = text.size();
    // A 16-bit length is written only below 0xFFFE, because a reader takes 0xFFFE as the wide
    // marker and 0xFFFF as the 32-bit escape. For n = 300 the output is FF 2C 01.
    if (n < kEscape8) {
        WriteU8(out, static_cast<std::uint8_t>(n));
    } else if (n < kWideMarker) {
        WriteU8(out, kEscape8);
        WriteU16LE(out, static_cast<std::uint16_t>(n));
    } else {
        WriteU8(out, kEscape8);
        WriteU16LE(out, kEscape16);
        WriteU32LE(out, static_cast<std::uint32_t>(n));
    }
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace settings
