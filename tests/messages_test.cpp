// User text as the programs' messages show it on the terminal.
#include "messages/quoted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One table row holds the input text, what Quoted must return for it and what Printable must
// return for it. The why string is streamed into each failure, so the failing row is named.
struct Case {
    const char* why;
    std::string text;
    std::string quoted;
    std::string printable;
};

TEST(Messages, ControlBidiAndStrayBytesAreEscaped)
{
    const Case cases[] = {
        {"plain", "HDMI-1", "'HDMI-1'", "HDMI-1"},
        {"escape sequence and bell", "\x1B[31mX\x1B]0;t\x07", "'\\x1B[31mX\\x1B]0;t\\x07'", "\\x1B[31mX\\x1B]0;t\\x07"},
        {"C1 control sequence introducer", "\xC2\x9B" "2J", "'\\u{9B}2J'", "\\u{9B}2J"},
        {"right-to-left override", "a\xE2\x80\xAE" "b", "'a\\u{202E}b'", "a\\u{202E}b"},
        {"bytes that are no UTF-8", "a\xFF\xC3", "'a\\xFF\\xC3'", "a\\xFF\\xC3"},
        {"overlong slash", "\xC0\xAF", "'\\xC0\\xAF'", "\\xC0\\xAF"},
        {"quote and backslash", "it's a\\b", "'it\\'s a\\\\b'", "it's a\\b"},
        {"line break and tab", "a\nb\tc", "'a\\nb\\tc'", "a\\nb\\tc"},
        {"other scripts stay", "\xE6\x97\xA5\xC3\xA9", "'\xE6\x97\xA5\xC3\xA9'", "\xE6\x97\xA5\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Both functions are checked on every row, so the quoting rules and the escaping rules are
        // pinned separately.
        EXPECT_EQ(messages::Quoted(c.text), c.quoted) << c.why;
        EXPECT_EQ(messages::Printable(c.text), c.printable) << c.why;
    }
}

// UTF-8 of one code point.
std::string Utf8(char32_t c)
{
    // Encodes one code point into 1 to 4 bytes, chosen by its range. No check rejects surrogates
    // or values above 0x10FFFF, so only valid code points should be passed.
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // The four-byte form reaches 0x10FFFF, which is the last row of the table below.
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Each code point sits between 'a' and 'b', so the test also checks that its neighbours pass
// through unchanged and are not swallowed by the escape.
TEST(Messages, InvisibleCharactersAreEscapedAndLettersAreNot)
{
    const struct {
        const char* why;
        char32_t c;
        bool escaped;
    } cases[] = {
        {"zero width space", 0x200B, true},
        {"word joiner", 0x2060, true},
        {"Arabic letter mark", 0x061C, true},
        {"soft hyphen", 0x00AD, true},
        {"byte order mark", 0xFEFF, true},
        {"combining grapheme joiner", 0x034F, true},
        {"Hangul filler", 0x3164, true},
        {"language tag", 0xE0001, true},
        {"first of the Tags block, unassigned", 0xE0000, true},
        {"cancel tag", 0xE007F, true},
        {"tag letter a", 0xE0061, true},
        {"variation selector 16 (emoji style)", 0xFE0F, true},
        {"variation selector 1", 0xFE00, true},
        {"variation selector 17", 0xE0100, true},
        {"variation selector 256", 0xE01EF, true},
        {"Mongolian free variation selector", 0x180B, true},
        {"zero width joiner", 0x200D, true},
        {"left-to-right isolate", 0x2066, true},
        {"interlinear annotation anchor", 0xFFF9, true},
        {"musical symbol begin beam", 0x1D173, true},
        {"C1 next line", 0x85, true},
        {"delete", 0x7F, true},
        {"Latin a", 'a', false},
        {"e acute", 0xE9, false},
        {"no-break space", 0xA0, false},
        {"Cyrillic de", 0x434, false},
        {"Greek lambda", 0x3BB, false},
        {"Arabic alef", 0x627, false},
        {"Hebrew alef", 0x5D0, false},
        {"Devanagari ka", 0x915, false},
        {"CJK sun", 0x65E5, false},
        {"hangul syllable ga", 0xAC00, false},
        {"combining acute accent", 0x301, false},
        {"emoji grinning face", 0x1F600, false},
        {"character after the variation selectors", 0xFE10, false},
        {"character after the ignorable U+E0000 to U+E0FFF", 0xE1000, false},
        {"the last code point", 0x10FFFF, false},
    };
    for (const auto& c : cases) {
        char escape[16];
        if (c.c < 0x80)
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c.c));
        else
            std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c.c));
        // Characters that are not escaped, including combining marks and emoji, must come back as
        // their own UTF-8 bytes.
        const std::string shown = c.escaped ? std::string(escape) : Utf8(c.c);
        const std::string text = std::string("a").append(Utf8(c.c)).append("b");
        EXPECT_EQ(messages::Quoted(text), "'a" + shown + "b'") << c.why;
        EXPECT_EQ(messages::Printable(text), "a" + shown + "b") << c.why;
    }
}

// The 80-character limit applies only to Quoted, and neither the quotes nor the "..." marker count
// toward it.
TEST(Messages, QuotedTextIsCutAfter80Characters)
{
    EXPECT_EQ(messages::Quoted(std::string(80, 'a')), "'" + std::string(80, 'a') + "'");
    // Longer text keeps its first 80 characters and gets ... before the closing quote.
    EXPECT_EQ(messages::Quoted(std::string(10000, 'a')), "'" + std::string(80, 'a') + "...'");
    // Characters, not bytes: 81 three-byte characters keep 80 of them whole.
    std::string wide;
    for (int i = 0; i < 81; ++i) wide += "\xE6\x97\xA5";
    // 80 characters of three bytes each make 240 bytes, so the cut never splits a character.
    std::string cut = wide.substr(0, 240);
    // The expected value gets the opening quote in front and the marker plus the closing quote
    // behind.
    cut.insert(0, 1, '\'').append("...'");
    EXPECT_EQ(messages::Quoted(wide), cut);
    // Printable cuts nothing.
    EXPECT_EQ(messages::Printable(std::string(10000, 'a')).size(), 10000u);
}

}  // namespace
