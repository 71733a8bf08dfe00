#include "render/extras.h"

#include <charconv>

namespace render {
namespace {

struct NamedExtra {
    const char* name;
    Extra extra;
};

constexpr NamedExtra kExtras[] = {
    {"colours", Extra::Colours},
    {"checkerboard", Extra::Checkerboard},
    {"checkerboard-2", Extra::Checkerboard2},
    {"gamma", Extra::Gamma},
};

constexpr const char* kColourNames[kSolidColourCount] = {"white", "red",   "green",
                                                         "blue",  "black", "grey"};

// The names of a table's entries, separated by spaces.
template <class Table, class Name>
std::string Joined(const Table& table, Name name)
{
    std::string joined;
    for (const auto& entry : table) {
        if (!joined.empty()) joined += ' ';
        joined += name(entry);
    }
    return joined;
}

}  // namespace

std::optional<Extra> ParseExtraName(std::string_view text)
{
    for (const NamedExtra& e : kExtras) {
        if (text == e.name) return e.extra;
    }
    return std::nullopt;
}

std::string ExtraNames()
{
    return Joined(kExtras, [](const NamedExtra& e) { return e.name; });
}

std::optional<int> ParseSolidColour(std::string_view text)
{
    for (int i = 0; i < kSolidColourCount; ++i) {
        if (text == kColourNames[i]) return i;
    }
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    if (number < 1 || number > kSolidColourCount) return std::nullopt;
    return number - 1;
}

std::string SolidColourNames()
{
    return Joined(kColourNames, [](const char* name) { return name; });
}

}  // namespace render
