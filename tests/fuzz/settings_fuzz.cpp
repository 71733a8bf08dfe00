// libFuzzer target for settings.dat: decoding any bytes, and loading them
// from a file, must not crash, must not allocate more than the bytes hold,
// and must agree with each other; a file beyond the size bound is not read.
#include "settings/settings_codec.h"
#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

bool SameFields(const render::DisplaySettings& a, const render::DisplaySettings& b)
{
    return a.pattern == b.pattern && a.topCaption == b.topCaption && a.bottomCaption == b.bottomCaption &&
           a.defaultTopCaption == b.defaultTopCaption && a.defaultBottomCaption == b.defaultBottomCaption &&
           a.storedShowText == b.storedShowText && a.storedThickLines == b.storedThickLines &&
           a.showText == b.showText && a.thickLines == b.thickLines && a.redMask == b.redMask &&
           a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.lowColour == b.lowColour;
}

void Check(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    render::DisplaySettings decoded;
    const auto error = settings::DecodeSettings(bytes, decoded);
    if (error) {
        // A fault is only ever running past the end, and it says where.
        Check(error->fault.neededSize > size);
        Check(!error->field.empty() && !error->fault.message.empty());
    } else {
        // What a save writes reads back as the same fields.
        render::DisplaySettings again;
        Check(!settings::DecodeSettings(settings::EncodeSettings(decoded), again));
        Check(SameFields(decoded, again));
        decoded.ApplyLoaded();
    }

    // Loading the same bytes from a file, read piecewise, ends the same way.
    // The loader walks the path name by name, so the file is a real one in a
    // folder of the fuzzer's own.
    static const std::string folder = [] {
        static char name[] = "/tmp/quelvarin-fuzz-XXXXXX";
        Check(::mkdtemp(name) != nullptr);
        std::atexit([] {
            ::unlink((std::string(name) + "/settings.dat").c_str());
            ::rmdir(name);
        });
        return std::string(name);
    }();
    const std::string file = folder + "/settings.dat";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        Check(n > 0);
        written += static_cast<std::size_t>(n);
    }
    // One input in sixteen is the start of a file beyond the size bound (the
    // rest a hole): nothing of it is read, and the settings stay as they were.
    const bool beyondBound = size % 16 == 15;
    if (beyondBound) Check(::ftruncate(fd, static_cast<off_t>(settings::kMaxSettingsSize + 1 + size)) == 0);
    ::close(fd);
    render::DisplaySettings loaded;
    const settings::LoadResult result = settings::LoadSettings(file, loaded);
    if (beyondBound) {
        Check(result.status == settings::LoadResult::Status::Unreadable && !result.message.empty());
        Check(SameFields(loaded, render::DisplaySettings{}));
        return 0;
    }
    Check(result.status == (error ? settings::LoadResult::Status::Damaged : settings::LoadResult::Status::Loaded));
    Check(SameFields(loaded, decoded));
    return 0;
}
