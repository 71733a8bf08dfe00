// The characters that messages write as escapes: controls, line and paragraph
// separators, format characters, variation selectors, the other
// default-ignorable code points and surrogates. Made by
// scripts/hidden-characters from the Unicode 15.0.0 data of ICU 72; run it
// again for a later Unicode.
#include "messages/hidden_characters.h"

#include <algorithm>
#include <iterator>

namespace messages {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// In ascending order, none touching the next.
constexpr Range kHidden[] = {
    {0x0000, 0x001F},  // control .. control
    {0x007F, 0x009F},  // control .. control
    {0x00AD, 0x00AD},  // SOFT HYPHEN
    {0x034F, 0x034F},  // COMBINING GRAPHEME JOINER
    {0x0600, 0x0605},  // ARABIC NUMBER SIGN .. ARABIC NUMBER MARK ABOVE
    {0x061C, 0x061C},  // ARABIC LETTER MARK
    {0x06DD, 0x06DD},  // ARABIC END OF AYAH
    {0x070F, 0x070F},  // SYRIAC ABBREVIATION MARK
    {0x0890, 0x0891},  // ARABIC POUND MARK ABOVE .. ARABIC PIASTRE MARK ABOVE
    {0x08E2, 0x08E2},  // ARABIC DISPUTED END OF AYAH
    {0x115F, 0x1160},  // HANGUL CHOSEONG FILLER .. HANGUL JUNGSEONG FILLER
    {0x17B4, 0x17B5},  // KHMER VOWEL INHERENT AQ .. KHMER VOWEL INHERENT AA
    {0x180B, 0x180F},  // MONGOLIAN FREE VARIATION SELECTOR ONE .. MONGOLIAN FREE VARIATION SELECTOR FOUR
    {0x200B, 0x200F},  // ZERO WIDTH SPACE .. RIGHT-TO-LEFT MARK
    {0x2028, 0x202E},  // LINE SEPARATOR .. RIGHT-TO-LEFT OVERRIDE
    {0x2060, 0x206F},  // WORD JOINER .. NOMINAL DIGIT SHAPES
    {0x3164, 0x3164},  // HANGUL FILLER
    {0xD800, 0xDFFF},  // surrogate .. surrogate
    {0xFE00, 0xFE0F},  // VARIATION SELECTOR-1 .. VARIATION SELECTOR-16
    {0xFEFF, 0xFEFF},  // ZERO WIDTH NO-BREAK SPACE
    {0xFFA0, 0xFFA0},  // HALFWIDTH HANGUL FILLER
    {0xFFF0, 0xFFFB},  // unassigned .. INTERLINEAR ANNOTATION TERMINATOR
    {0x110BD, 0x110BD},  // KAITHI NUMBER SIGN
    {0x110CD, 0x110CD},  // KAITHI NUMBER SIGN ABOVE
    {0x13430, 0x1343F},  // EGYPTIAN HIEROGLYPH VERTICAL JOINER .. EGYPTIAN HIEROGLYPH END WALLED ENCLOSURE
    {0x1BCA0, 0x1BCA3},  // SHORTHAND FORMAT LETTER OVERLAP .. SHORTHAND FORMAT UP STEP
    {0x1D173, 0x1D17A},  // MUSICAL SYMBOL BEGIN BEAM .. MUSICAL SYMBOL END PHRASE
    {0xE0000, 0xE0FFF},  // unassigned .. unassigned
};

}  // namespace

bool IsHiddenCharacter(char32_t c)
{
    // The first range that ends at or after c.
    const Range* range = std::lower_bound(std::begin(kHidden), std::end(kHidden), c,
                                          [](const Range& r, char32_t code) { return r.last < code; });
    return range != std::end(kHidden) && range->first <= c;
}

}  // namespace messages
