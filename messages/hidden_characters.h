// The characters that messages never show as they are.
#pragma once

namespace messages {

// Whether `c` is written as an escape wherever a message shows text of
// others: a character that shows nothing of its own or acts on the text
// around it (controls, line and paragraph separators, format characters such
// as the zero-width space, word joiner, soft hyphen, byte order mark,
// bidirectional marks and tags, variation selectors, and the other
// characters that fonts draw as nothing, such as the combining grapheme
// joiner and the Hangul fillers) or a surrogate, which stands for no
// character on its own. Shared by the terminal's messages and the web page's
// status line.
bool IsHiddenCharacter(char32_t c);

}  // namespace messages
