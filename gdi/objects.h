// Pens, brushes and fonts: drawing objects that a device context can select.
//
// Each object is a wrapper that is empty until one of its Create functions
// succeeds and owns what it made until Delete() or its destruction, like the
// framework wrappers the renderer was written against. The layer counts live
// objects, so a test can prove that a drawing leaves none behind.
#pragma once

#include "gdi/types.h"

#include <memory>
#include <string>

namespace gdi {

class FontFace;

// How many pens, brushes and fonts exist right now (stock objects excluded).
struct LiveObjects {
    int pens = 0;
    int brushes = 0;
    int fonts = 0;
    int total() const { return pens + brushes + fonts; }
    friend bool operator==(const LiveObjects&, const LiveObjects&) = default;
};
LiveObjects GetLiveObjects();

// Shared by the three kinds: creation state and selection bookkeeping.
class GdiObject {
public:
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    bool IsCreated() const { return created_; }
    bool IsSelected() const { return selections_ > 0; }

protected:
    GdiObject() = default;
    ~GdiObject() = default;

    bool created_ = false;
    bool stock_ = false;

private:
    friend class DeviceContext;
    int selections_ = 0;
};

class Pen : public GdiObject {
public:
    Pen() = default;
    Pen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    ~Pen();

    // Makes the pen. Fails (false, nothing made) for an unknown style or when
    // this wrapper already holds a pen.
    bool CreatePen(int style, int width, COLORREF colour);
    // Frees the pen. Fails (false, nothing freed) while it is selected.
    bool DeleteObject();

    int style() const { return style_; }
    int width() const { return width_; }
    COLORREF colour() const { return colour_; }

private:
    friend Pen& BlackPen();
    int style_ = PS_SOLID;
    int width_ = 1;
    COLORREF colour_ = 0;
};

class Brush : public GdiObject {
public:
    Brush() = default;
    explicit Brush(COLORREF colour) { CreateSolidBrush(colour); }
    ~Brush();

    bool CreateSolidBrush(COLORREF colour);
    bool DeleteObject();

    COLORREF colour() const { return colour_; }

private:
    friend Brush& WhiteBrush();
    COLORREF colour_ = 0;
};

class Font : public GdiObject {
public:
    Font() = default;
    ~Font();

    // The arguments of CreateFontA. A positive height is the cell height in
    // logical units, a negative one the character (em) height, 0 a default.
    // The face is found through fontconfig; when no face can be loaded the
    // font is still made and text drawn with it shows only its background.
    bool CreateFontA(int height, int width, int escapement, int orientation, int weight,
                     int italic, int underline, int strikeOut, int charSet,
                     int outPrecision, int clipPrecision, int quality,
                     int pitchAndFamily, const char* faceName);
    bool DeleteObject();

    int height() const { return height_; }
    int weight() const { return weight_; }
    // The FreeType face this font draws with, or null when none was found.
    const FontFace* face() const { return face_.get(); }

    // True for the stock font, whose height is in device pixels.
    bool isDeviceFont() const { return deviceUnits_; }

private:
    friend Font& SystemFont();
    int height_ = 0;
    int weight_ = FW_NORMAL;
    bool deviceUnits_ = false;
    std::shared_ptr<const FontFace> face_;
};

// The stock objects a fresh device context has selected. They live for the
// whole process, are not counted and cannot be deleted.
Pen& BlackPen();     // solid, 1 pixel, black
Brush& WhiteBrush(); // solid white
Font& SystemFont();  // a sans-serif face, 16 device pixels high whatever the mapping

}  // namespace gdi
