// Font faces: found through FindFontFile (gdi/font_file.h), opened with
// FreeType once per process.
//
// A face is a system resource, not drawing state, so the layer keeps every
// face it opened for the life of the process and shares it between fonts.
#pragma once

#include <memory>
#include <string>

namespace gdi {

class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The FreeType face (an FT_Face), kept opaque here so that callers need
    // no FreeType header.
    void* handle() const { return face_; }
    const std::string& file() const { return file_; }
    int unitsPerEm() const { return unitsPerEm_; }
    // Ascent and descent of the character cell in font units (the cell
    // height is their sum).
    int cellAscent() const { return ascent_; }
    int cellDescent() const { return descent_; }

private:
    friend std::shared_ptr<const FontFace> FindFontFace(const std::string&, int, bool);
    FontFace() = default;

    void* face_ = nullptr;
    std::string file_;
    int unitsPerEm_ = 0;
    int ascent_ = 0;
    int descent_ = 0;
};

// The face that best matches a family name, weight (400 normal, 700 bold) and
// slant, as FindFontFile resolves it ("Arial" gives a metric-compatible face such
// as Liberation Sans). Null when no face can be found or opened.
std::shared_ptr<const FontFace> FindFontFace(const std::string& family, int weight, bool italic);

}  // namespace gdi
