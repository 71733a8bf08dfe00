#include "tools/render_options.h"

#include "gdi/windows1252.h"
#include "messages/quoted.h"
#include "render/pattern_names.h"

#include <charconv>
#include <string>
#include <utility>

namespace tools {

using messages::Quoted;

namespace {

constexpr int kMaxSide = 16384;

template <class Int>
bool ParseInt(const std::string& text, Int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

bool ParseChannels(const std::string& text, RenderOptions& o)
{
    o.redMask = o.greenMask = o.blueMask = 0;
    if (text == "none") return true;
    if (text.empty()) return false;
    for (char c : text) {
        switch (c) {
        case 'r': o.redMask = 255; break;
        case 'g': o.greenMask = 255; break;
        case 'b': o.blueMask = 255; break;
        default: return false;
        }
    }
    return true;
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args)
{
    ParseResult result;
    RenderOptions& o = result.options;
    std::vector<std::string> positional;
    bool colourGiven = false;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--") {
            positional.insert(positional.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (arg.size() < 2 || arg[0] != '-' || arg == "-" ||
            (arg[1] != '-' && (arg[1] >= '0' && arg[1] <= '9'))) {
            positional.push_back(arg);  // "-" for standard output, "-1" for a pattern code
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const bool takesValue = arg == "--size" || arg == "--screen-width" || arg == "--channels" ||
                                arg == "--colour" ||
                                arg == "--top" || arg == "--bottom";
        if (takesValue && !hasValue) {
            if (i + 1 >= args.size()) return fail("option " + arg + " needs a value");
            value = args[++i];
        } else if (!takesValue && hasValue) {
            return fail("option " + Quoted(arg) + " takes no value");
        }

        if (arg == "--help" || arg == "-h") {
            result.action = Action::Help;
            return result;
        } else if (arg == "--version") {
            result.action = Action::Version;
            return result;
        } else if (arg == "--size") {
            if (!ParseSize(value, o.width, o.height))
                return fail("invalid size " + Quoted(value) + ": expected WxH, each side 1 to 16384");
        } else if (arg == "--screen-width") {
            int w = 0;
            if (!ParseInt(value, w) || w < 0 || w > kMaxSide)
                return fail("invalid screen width " + Quoted(value) + ": expected 0 to 16384");
            o.screenWidth = w;
        } else if (arg == "--channels") {
            if (!ParseChannels(value, o))
                return fail("invalid channels " + Quoted(value) + ": expected letters r, g, b or 'none'");
        } else if (arg == "--colour") {
            const std::optional<int> colour = render::ParseSolidColour(value);
            if (!colour)
                return fail("invalid colour " + Quoted(value) + ": expected 1 to " +
                            std::to_string(render::kSolidColourCount) + " or a name (" +
                            render::SolidColourNames() + ")");
            o.colour = *colour;
            colourGiven = true;
        } else if (arg == "--thick-lines") {
            o.thickLines = true;
        } else if (arg == "--no-text") {
            o.showText = false;
        } else if (arg == "--keep-aspect") {
            o.keepAspect = true;
        } else if (arg == "--top" || arg == "--bottom") {
            const auto bytes = gdi::Utf8ToWindows1252(value);
            if (!bytes)
                return fail("caption for " + arg + " is not UTF-8 text that Windows-1252 can hold: " +
                            Quoted(value));
            (arg == "--top" ? o.topCaption : o.bottomCaption) = *bytes;
        } else {
            return fail("unknown option " + Quoted(arg));
        }
    }

    if (positional.size() < 2)
        return fail(positional.empty() ? "missing PATTERN and OUTPUT" : "missing OUTPUT");
    if (positional.size() > 2) return fail("too many arguments: " + Quoted(positional[2]));
    o.extra = render::ParseExtraName(positional[0]);
    if (!o.extra) {
        const std::optional<std::int32_t> pattern = render::ParsePatternName(positional[0]);
        if (!pattern) return fail("unknown pattern " + Quoted(positional[0]));
        o.pattern = *pattern;
    }
    if (colourGiven && o.extra != render::Extra::Colours)
        return fail("option --colour is for the extra 'colours' only");
    o.output = positional[1];
    if (o.output.empty()) return fail("empty output file name");
    return result;
}

}  // namespace tools
