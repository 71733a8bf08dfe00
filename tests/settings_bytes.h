// Byte strings for the settings tests, written out piece by piece.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace settings_test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::literals;

inline Bytes Concat(std::initializer_list<std::string_view> pieces)
{
    Bytes out;
    for (std::string_view piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// A first run closed without any change: 62 bytes.
inline const Bytes kFirstRunFile = Concat({
    "\x01\x00\x00\x00"sv,       // pattern 1
    "\x09" "Quelvarin"sv,       // top caption
    "\x0E\xA9Vorandelkisto"sv,  // bottom caption, © first
    "\x09" "Quelvarin"sv,       // default top caption
    "\x0E\xA9Vorandelkisto"sv,  // default bottom caption
    "\x01\x00\x00\x00"sv,       // text shown
    "\x00\x00\x00\x00"sv,       // thin lines
});

// Pattern 11, captions Hello and World, text off, thick lines on.
inline const Bytes kHelloWorldFile = Concat({
    "\x0B\x00\x00\x00"sv,
    "\x05" "Hello"sv,
    "\x05" "World"sv,
    "\x09" "Quelvarin"sv,
    "\x0E\xA9Vorandelkisto"sv,
    "\x00\x00\x00\x00"sv,
    "\x01\x00\x00\x00"sv,
});

}  // namespace settings_test
