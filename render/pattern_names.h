// The patterns' names on command lines: "bars75" for PATTERN_BARS75, and so on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace render {

// The pattern code that `text` names: one of the names, or any integer in
// decimal (codes without a pattern draw nothing). Nothing for anything else.
std::optional<std::int32_t> ParsePatternName(std::string_view text);

// The names, in the order a help text lists them, separated by spaces.
std::string PatternNames();

}  // namespace render
