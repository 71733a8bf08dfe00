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

template <class Table>
std::string Joined(const Table& names)
{
    std::string joined;
    for (const char* name : names) {
        if (!joined.empty()) joined += ' ';
        joined += name;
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
    std::string names;
    for (const NamedExtra& e : kExtras) {
        if (!names.empty()) names += ' ';
        names += e.name;
    }
    return names;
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

std::string SolidColourNames() { return Joined(kColourNames); }

}  // namespace render
