// On the desktop, fontconfig finds the face, as every other program there finds it.
#include "gdi/font_file.h"

#include <fontconfig/fontconfig.h>

namespace gdi {

// Asks fontconfig for the closest scalable face to the requested family, weight (converted from
// the OpenType scale) and slant, after applying the configuration's and the default substitutions.
// On a match it copies the face's file path before the match pattern, which owns that string, is
// destroyed, and takes index 0 when the match names no index. It returns false, leaving `file` and
// `index` unchanged, when no pattern, match or file is found.
bool FindFontFile(const std::string& family, int weight, bool italic, std::string& file, int& index)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace gdi
