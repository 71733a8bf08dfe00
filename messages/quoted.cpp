#include "messages/quoted.h"

#include "messages/hidden_characters.h"

#include <cstdio>

namespace messages {
namespace {

// The length of the UTF-8 sequence at the start of `text` and its character,
// or 0 when the bytes are not UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, char32_t& c)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

std::string Escaped(char32_t c)
{
    switch (c) {
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\\': return "\\\\";
    case '\'': return "\\'";
    }
    char text[16];
    if (c < 0x80)
        std::snprintf(text, sizeof text, "\\x%02X", static_cast<unsigned>(c));
    else
        std::snprintf(text, sizeof text, "\\u{%X}", static_cast<unsigned>(c));
    return text;
}

// Appends `text` with its hidden characters and stray bytes escaped, and
// with quote and backslash escaped too when `quoting`; at most `maxShown`
// characters, then "...".
std::string& AppendEscaped(std::string& out, std::string_view text, std::size_t maxShown, bool quoting)
{
    std::size_t shown = 0;
    while (!text.empty()) {
        if (shown++ == maxShown) {
            out += "...";
            break;
        }
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(text, c);
        if (length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(text[0]));
            out += hex;
            text.remove_prefix(1);
            continue;
        }
        if (IsHiddenCharacter(c) || (quoting && (c == '\\' || c == '\'')))
            out += Escaped(c);
        else
            out.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string Quoted(std::string_view text, std::size_t maxShown)
{
    std::string quoted = "'";
    return AppendEscaped(quoted, text, maxShown, true) + "'";
}

std::string Printable(std::string_view text)
{
    std::string out;
    return AppendEscaped(out, text, std::string_view::npos, false);
}

}  // namespace messages
