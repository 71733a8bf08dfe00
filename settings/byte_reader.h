// A cursor over bytes that never reads past their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace settings {

// Every read first checks that enough bytes remain (by subtraction, which
// cannot overflow). A read that would run past the end fails and leaves the
// cursor where it was.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    // The next n bytes, or nothing when fewer remain.
    std::optional<std::span<const std::uint8_t>> ReadBytes(std::uint64_t n)
    {
        if (n > remaining()) return std::nullopt;
        const auto out = bytes_.subspan(position_, static_cast<std::size_t>(n));
        position_ += out.size();
        return out;
    }

    std::optional<std::uint8_t> ReadU8()
    {
        const auto b = ReadBytes(1);
        if (!b) return std::nullopt;
        return (*b)[0];
    }

    std::optional<std::uint16_t> ReadU16LE()
    {
        const auto b = ReadBytes(2);
        if (!b) return std::nullopt;
        return static_cast<std::uint16_t>((*b)[0] | (*b)[1] << 8);
    }

    std::optional<std::uint32_t> ReadU32LE()
    {
        const auto b = ReadBytes(4);
        if (!b) return std::nullopt;
        return static_cast<std::uint32_t>((*b)[0]) | static_cast<std::uint32_t>((*b)[1]) << 8 |
               static_cast<std::uint32_t>((*b)[2]) << 16 | static_cast<std::uint32_t>((*b)[3]) << 24;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace settings
