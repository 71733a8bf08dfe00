// The Windows-1252 code page: captions are stored and drawn as its bytes.
//
// Every byte has a character: the 251 defined ones their own, and the five
// undefined ones (0x81, 0x8D, 0x8F, 0x90, 0x9D) the C1 control characters of
// the same value, so a round trip through Unicode loses nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gdi {

char32_t Windows1252ToUnicode(unsigned char byte);

// The byte for a character, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> UnicodeToWindows1252(char32_t c);

// UTF-8 text as Windows-1252 bytes; nothing when the text is not valid UTF-8
// or holds a character that Windows-1252 cannot hold.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-16 text as Windows-1252 bytes, one byte a character: a character that
// Windows-1252 cannot hold, and an unpaired surrogate, become '?'.
std::string Utf16ToWindows1252(std::u16string_view utf16);

}  // namespace gdi
