/*
 * Maps DisplaySettings to and from the seven-field settings.dat layout. EncodeSettings appends the
 * fields in file order. DecodeSettings reads them back in the same order through one ByteReader,
 * tagging each failure with the field's name. LoadSettingsBytes applies the loaded flags only
 * after a complete decode.
 */
#include "settings/settings_codec.h"

namespace settings {

std::vector<std::uint8_t> EncodeSettings(const render::DisplaySettings& settings)
{
    std::vector<std::uint8_t> out;
    // Reserves room for the three integers and four prefixes of at most seven bytes each (1 + 2 +
    // 4), plus the caption bytes.
    out.reserve(3 * 4 + 4 * 7 + settings.topCaption.size() + settings.bottomCaption.size() +
                settings.defaultTopCaption.size() + settings.defaultBottomCaption.size());
    WriteInt32LE(out, settings.pattern);
    WriteArchiveString(out, settings.topCaption);
    WriteArchiveString(out, settings.bottomCaption);
    WriteArchiveString(out, settings.defaultTopCaption);
    WriteArchiveString(out, settings.defaultBottomCaption);
    WriteInt32LE(out, settings.storedShowText);
    WriteInt32LE(out, settings.storedThickLines);
    return out;
}

std::optional<FieldError> DecodeSettings(std::span<const std::uint8_t> bytes,
                                         render::DisplaySettings& settings)
{
    ByteReader reader(bytes);
    // Both lambdas share one reader, so each field starts where the previous one ended. Each turns
    // a ReadFault into a FieldError that names the field.
    auto readInteger = [&reader](const char* field, std::int32_t& member) -> std::optional<FieldError> {
        if (auto fault = ReadInt32LE(reader, member)) return FieldError{field, std::move(*fault)};
        return std::nullopt;
    };
    auto readString = [&reader](const char* field, std::string& member) -> std::optional<FieldError> {
        if (auto fault = ReadArchiveString(reader, member)) return FieldError{field, std::move(*fault)};
        return std::nullopt;
    };

    if (auto error = readInteger("pattern code", settings.pattern)) return error;
    if (auto error = readString("top caption", settings.topCaption)) return error;
    if (auto error = readString("bottom caption", settings.bottomCaption)) return error;
    if (auto error = readString("default top caption", settings.defaultTopCaption)) return error;
    if (auto error = readString("default bottom caption", settings.defaultBottomCaption)) return error;
    if (auto error = readInteger("text flag", settings.storedShowText)) return error;
    if (auto error = readInteger("thick-lines flag", settings.storedThickLines)) return error;
    return std::nullopt;
}

std::optional<FieldError> LoadSettingsBytes(std::span<const std::uint8_t> bytes,
                                            render::DisplaySettings& settings)
{
    auto error = DecodeSettings(bytes, settings);
    // A failed decode skips ApplyLoaded, leaving members read so far in place and the flags not
    // applied.
    if (!error) settings.ApplyLoaded();
    return error;
}

}  // namespace settings
