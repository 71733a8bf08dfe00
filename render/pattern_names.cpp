#include "render/pattern_names.h"

#include "render/display_settings.h"

#include <charconv>

namespace render {
namespace {

struct NamedPattern {
    const char* name;
    std::int32_t code;
};

constexpr NamedPattern kPatterns[] = {
    {"testcard", PATTERN_TESTCARD},
    {"grid", PATTERN_GRID},
    {"grid-circle", PATTERN_GRID_CIRCLE},
    {"bars75", PATTERN_BARS75},
    {"bars100", PATTERN_BARS100},
    {"bars75-grey", PATTERN_BARS75_GREY},
    {"bars75-red", PATTERN_BARS75_RED},
    {"saw", PATTERN_SAW},
    {"sweep", PATTERN_SWEEP},
    {"steps", PATTERN_STEPS},
};

}  // namespace

std::optional<std::int32_t> ParsePatternName(std::string_view text)
{
    for (const NamedPattern& p : kPatterns) {
        if (text == p.name) return p.code;
    }
    std::int32_t code = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, code);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return code;
}

std::string PatternNames()
{
    std::string names;
    for (const NamedPattern& p : kPatterns) {
        if (!names.empty()) names += ' ';
        names += p.name;
    }
    return names;
}

}  // namespace render
