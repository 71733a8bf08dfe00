// User text as the programs' messages on the terminal show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace messages {

// Text from the user (an argument, a file name, an environment variable, a
// monitor's name) as a message shows it: in single quotes, with the hidden
// characters of IsHiddenCharacter (controls, format characters such as
// bidirectional controls and zero-width spaces, line and paragraph
// separators, variation selectors), bytes that are no UTF-8 and quotes
// escaped (\n, \x1B, \u{85}, \u{200B}, \'), and cut after `maxShown`
// characters with "...", so that a message never carries terminal escape
// sequences or invisible text and stays one readable line.
std::string Quoted(std::string_view text, std::size_t maxShown = 80);

// A whole message line made safe for the terminal: the same characters
// escaped as by Quoted, but no quotes added, backslashes kept as they are,
// nothing cut. For lines that carry text of others (Qt's messages, the
// system's).
std::string Printable(std::string_view text);

}  // namespace messages
