#include "gdi/font_library.h"

#include "gdi/font_file.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <map>
#include <mutex>
#include <tuple>

namespace gdi {
namespace {

// The FreeType library and every face opened so far, kept for the life of the
// process: opening a face and asking fontconfig are slow, and a face is the
// same for every paint.
struct Library {
    std::mutex mutex;
    FT_Library freetype = nullptr;
    bool tried = false;
    std::map<std::tuple<std::string, int, bool>, std::shared_ptr<const FontFace>> byRequest;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> byFile;
};

Library& TheLibrary()
{
    static Library* library = new Library;  // never destroyed: faces outlive static objects
    return *library;
}

}  // namespace

FontFace::~FontFace()
{
    if (face_ != nullptr) FT_Done_Face(static_cast<FT_Face>(face_));
}

std::shared_ptr<const FontFace> FindFontFace(const std::string& family, int weight, bool italic)
{
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    auto request = std::make_tuple(family, weight, italic);
    if (auto it = lib.byRequest.find(request); it != lib.byRequest.end()) return it->second;

    if (!lib.tried) {
        lib.tried = true;
        if (FT_Init_FreeType(&lib.freetype) != 0) lib.freetype = nullptr;
    }
    std::shared_ptr<const FontFace> result;
    std::string file;
    int index = 0;
    if (lib.freetype != nullptr && FindFontFile(family, weight, italic, file, index)) {
        auto key = std::make_pair(file, index);
        if (auto it = lib.byFile.find(key); it != lib.byFile.end()) {
            result = it->second;
        } else {
            FT_Face ftFace = nullptr;
            if (FT_New_Face(lib.freetype, file.c_str(), index, &ftFace) == 0 &&
                FT_IS_SCALABLE(ftFace)) {
                std::shared_ptr<FontFace> face(new FontFace);
                face->face_ = ftFace;
                face->file_ = file;
                face->unitsPerEm_ = ftFace->units_per_EM;
                // The cell is the Windows ascent and descent where the face
                // has them, as the platform the patterns come from measures it.
                auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
                if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
                    face->ascent_ = os2->usWinAscent;
                    face->descent_ = os2->usWinDescent;
                } else {
                    face->ascent_ = ftFace->ascender;
                    face->descent_ = -ftFace->descender;
                }
                if (face->ascent_ + face->descent_ <= 0 || face->unitsPerEm_ <= 0) {
                    face.reset();  // unusable metrics; the destructor closes the face
                } else {
                    result = face;
                }
            } else if (ftFace != nullptr) {
                FT_Done_Face(ftFace);
            }
            lib.byFile[key] = result;
        }
    }
    lib.byRequest[request] = result;
    return result;
}

}  // namespace gdi
