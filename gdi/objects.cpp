/*
 * Creates, deletes and counts pens, brushes and fonts, and builds the three stock objects once per
 * process. Each Create call fails on a wrapper that already holds an object; on success it raises
 * that kind's atomic counter, and DeleteObject or the destructor lowers it again. Stock objects
 * are never counted and refuse deletion. The selection count that IsSelected reads blocks deletion
 * while a context still holds the object.
 */
#include "gdi/objects.h"

#include "gdi/font_library.h"

#include <atomic>
#include <cassert>
#include <cstring>

namespace gdi {
namespace {

std::atomic<int> livePens{0};
std::atomic<int> liveBrushes{0};
std::atomic<int> liveFonts{0};

}  // namespace

LiveObjects GetLiveObjects()
{
    return {livePens.load(), liveBrushes.load(), liveFonts.load()};
}

// An object must not be destroyed while a device context still has it
// selected: the context would be left pointing at nothing.

Pen::~Pen()
{
    assert(!IsSelected());
    // Only a created, non-stock object was ever counted; DeleteObject clears created_, so deleting
    // and then destroying lowers the count once.
    if (created_ && !stock_) --livePens;
}

bool Pen::CreatePen(int style, int width, COLORREF colour)
{
    // Only PS_SOLID and PS_INSIDEFRAME are accepted; the width is stored as given.
    if (created_ || (style != PS_SOLID && style != PS_INSIDEFRAME)) return false;
    style_ = style;
    width_ = width;
    // The top byte of the COLORREF is cleared, so two colours that differ only there compare
    // equal.
    colour_ = colour & 0x00FFFFFFu;
    created_ = true;
    ++livePens;
    return true;
}

bool Pen::DeleteObject()
{
    if (!created_ || stock_ || IsSelected()) return false;
    created_ = false;
    --livePens;
    return true;
}

Brush::~Brush()
{
    assert(!IsSelected());
    if (created_ && !stock_) --liveBrushes;
}

bool Brush::CreateSolidBrush(COLORREF colour)
{
    if (created_) return false;
    colour_ = colour & 0x00FFFFFFu;
    created_ = true;
    ++liveBrushes;
    return true;
}

bool Brush::DeleteObject()
{
    if (!created_ || stock_ || IsSelected()) return false;
    created_ = false;
    --liveBrushes;
    return true;
}

Font::~Font()
{
    assert(!IsSelected());
    if (created_ && !stock_) --liveFonts;
}

bool Font::CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/,
                       int weight, int italic, int /*underline*/, int /*strikeOut*/,
                       int /*charSet*/, int /*outPrecision*/, int /*clipPrecision*/,
                       int /*quality*/, int pitchAndFamily, const char* faceName)
{
    if (created_) return false;
    std::string family = faceName != nullptr ? faceName : "";
    // A null or empty face name picks a generic family: "sans-serif" when the masked
    // pitchAndFamily equals FF_SWISS, otherwise "serif".
    if (family.empty()) family = (pitchAndFamily & 0xF0) == FF_SWISS ? "sans-serif" : "serif";
    height_ = height;
    // A weight of 0 or less means FW_NORMAL.
    weight_ = weight <= 0 ? FW_NORMAL : weight;
    face_ = FindFontFace(family, weight_, italic != 0);
    created_ = true;
    ++liveFonts;
    return true;
}

bool Font::DeleteObject()
{
    if (!created_ || stock_ || IsSelected()) return false;
    created_ = false;
    // Resetting face_ drops this font's share of the face.
    face_.reset();
    --liveFonts;
    return true;
}

Pen& BlackPen()
{
    static Pen pen;
    // The lambda runs only on the first call, because it initialises a function-local static;
    // later calls return the same object. Setting stock_ makes DeleteObject refuse it and keeps it
    // out of the counts.
    static const bool made = [] {
        pen.style_ = PS_SOLID;
        pen.width_ = 1;
        pen.colour_ = RGB(0, 0, 0);
        pen.created_ = pen.stock_ = true;
        return true;
    }();
    (void)made;
    return pen;
}

Brush& WhiteBrush()
{
    static Brush brush;
    static const bool made = [] {
        brush.colour_ = RGB(255, 255, 255);
        brush.created_ = brush.stock_ = true;
        return true;
    }();
    (void)made;
    return brush;
}

Font& SystemFont()
{
    static Font font;
    static const bool made = [] {
        font.height_ = 16;
        font.weight_ = FW_BOLD;
        font.deviceUnits_ = true;
        font.face_ = FindFontFace("sans-serif", FW_BOLD, false);
        font.created_ = font.stock_ = true;
        return true;
    }();
    (void)made;
    return font;
}

}  // namespace gdi
