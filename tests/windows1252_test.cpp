// The Windows-1252 code page as captions use it.
#include "gdi/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace gdi {
namespace {

TEST(Windows1252, EveryByteComesBackFromItsCharacter)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = Windows1252ToUnicode(static_cast<unsigned char>(byte));
        EXPECT_EQ(UnicodeToWindows1252(c), static_cast<unsigned char>(byte)) << "byte " << byte;
    }
}

TEST(Windows1252, NamedCharacters)
{
    EXPECT_EQ(Windows1252ToUnicode(0x80), U'\u20AC');  // €
    EXPECT_EQ(Windows1252ToUnicode(0x9F), U'\u0178');  // Ÿ
    EXPECT_EQ(Windows1252ToUnicode(0xA9), U'\u00A9');  // ©
    EXPECT_EQ(Windows1252ToUnicode(0x81), U'\u0081');  // undefined, kept as the control character
    EXPECT_EQ(Windows1252ToUnicode(0x9D), U'\u009D');
    EXPECT_EQ(UnicodeToWindows1252(U'\u4E2D'), std::nullopt);
    EXPECT_EQ(UnicodeToWindows1252(U'\u0100'), std::nullopt);
}

TEST(Windows1252, FromUtf16MarksWhatItCannotHold)
{
    EXPECT_EQ(Utf16ToWindows1252(u"\u00A9Vorandelkisto"), "\xA9Vorandelkisto");
    EXPECT_EQ(Utf16ToWindows1252(u"\u20AC\u0178\u0081"), "\x80\x9F\x81");
    EXPECT_EQ(Utf16ToWindows1252(u"a\u4E2Db\U0001F600c"), "a?b?c");  // the pair is one character
    const char16_t unpaired[] = {u'x', 0xD800, u'y', 0xDC00, 0xD83D};
    EXPECT_EQ(Utf16ToWindows1252(std::u16string_view(unpaired, 5)), "x?y??");
    EXPECT_EQ(Utf16ToWindows1252(u""), "");
}

}  // namespace
}  // namespace gdi
