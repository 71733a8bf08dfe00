// libFuzzer target for quelvarin-render's command line and the Windows-1252
// conversions that its captions go through. The input is split at zero bytes
// into the arguments. Any arguments must parse without a crash into either
// sound options or a one-line message that shows no control characters; any
// text must convert both ways and back without loss.
#include "gdi/windows1252.h"
#include "tools/render_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool holds)
{
    if (!holds) std::abort();
}

bool Printable(const std::string& message)
{
    for (unsigned char c : message)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

void CheckArguments(const std::vector<std::string>& args)
{
    const tools::ParseResult parsed = tools::ParseArguments(args);
    if (!parsed.error.empty()) {
        Check(Printable(parsed.error));
        // The user's text is cut after 80 characters, each shown in at most
        // 10 bytes (\u{10FFFF}); the rest of a message is short.
        Check(parsed.error.size() <= 1000);
        return;
    }
    if (parsed.action != tools::Action::Render) return;
    const tools::RenderOptions& o = parsed.options;
    Check(o.width >= 1 && o.width <= 16384 && o.height >= 1 && o.height <= 16384);
    Check(!o.screenWidth || (*o.screenWidth >= 0 && *o.screenWidth <= 16384));
    Check(!o.output.empty());
    for (std::int32_t mask : {o.redMask, o.greenMask, o.blueMask}) Check(mask == 0 || mask == 255);
    // A caption that was taken converts back to the text it came from.
    for (const std::string* caption : {&o.topCaption, &o.bottomCaption}) {
        const auto again = gdi::Utf8ToWindows1252(gdi::Windows1252ToUtf8(*caption));
        Check(again && *again == *caption);
    }
}

void CheckConversions(std::string_view text)
{
    // Any bytes as Windows-1252 go to UTF-8 and back unchanged.
    const std::string utf8 = gdi::Windows1252ToUtf8(text);
    const auto back = gdi::Utf8ToWindows1252(utf8);
    Check(back && *back == text);

    // Text that is taken as UTF-8 is exactly what the bytes say.
    if (const auto bytes = gdi::Utf8ToWindows1252(text)) Check(gdi::Windows1252ToUtf8(*bytes) == text);

    // UTF-16: one byte per character, never more bytes than 16-bit units.
    std::u16string utf16(text.size() / 2, u'\0');
    for (std::size_t i = 0; i < utf16.size(); ++i)
        utf16[i] = static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) |
                                         (static_cast<unsigned char>(text[2 * i + 1]) << 8));
    const std::string narrowed = gdi::Utf16ToWindows1252(utf16);
    Check(narrowed.size() <= utf16.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t start = 0;;) {
        const std::size_t end = input.find('\0', start);
        args.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    CheckArguments(args);
    CheckConversions(input);
    return 0;
}
