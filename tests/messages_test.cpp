// User text as the programs' messages show it on the terminal.
#include "messages/quoted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
        EXPECT_EQ(messages::Quoted(c.text), c.quoted) << c.why;
        EXPECT_EQ(messages::Printable(c.text), c.printable) << c.why;
    }
}

TEST(Messages, QuotedTextIsCutAfter80Characters)
{
    EXPECT_EQ(messages::Quoted(std::string(80, 'a')), "'" + std::string(80, 'a') + "'");
    EXPECT_EQ(messages::Quoted(std::string(10000, 'a')), "'" + std::string(80, 'a') + "...'");
    // Characters, not bytes: 81 three-byte characters keep 80 of them whole.
    std::string wide;
    for (int i = 0; i < 81; ++i) wide += "\xE6\x97\xA5";
    std::string cut = wide.substr(0, 240);
    cut.insert(0, 1, '\'').append("...'");
    EXPECT_EQ(messages::Quoted(wide), cut);
    // Printable cuts nothing.
    EXPECT_EQ(messages::Printable(std::string(10000, 'a')).size(), 10000u);
}

}  // namespace
