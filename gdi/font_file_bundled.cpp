// In the web page, one face travels with the page: Liberation Sans, the face
// fontconfig gives for "Arial" on the desktop. The page puts it into the
// module's file system at this path before anything is drawn.
#include "gdi/font_file.h"

namespace gdi {

inline constexpr const char* kBundledFace = "/fonts/LiberationSans-Regular.ttf";

bool FindFontFile(const std::string&, int, bool, std::string& file, int& index)
{
    file = kBundledFace;
    index = 0;
    return true;
}

}  // namespace gdi
