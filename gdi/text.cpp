/*
 * Draws byte strings as monochrome FreeType glyphs. Text turns the requested height into a cell
 * height, sizes the face so that its ascent plus descent fills that cell, and lays out characters
 * up to the right edge. It loads each distinct byte's glyph once into a 256-entry table. It then
 * fills the laid-out cells with the background and blits each glyph's 1-bit bitmap at the
 * baseline.
 */
#include "gdi/text.h"

#include "gdi/raster.h"
#include "gdi/windows1252.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gdi::raster {
namespace {

// One character's glyph at the current size, as a 1-bit bitmap.
struct Glyph {
    bool loaded = false;
    int advance = 0;  // pixels to the next character cell
    int left = 0;     // bitmap's left edge from the cell's left edge
    int top = 0;      // bitmap's top row above the baseline
    int width = 0;
    int rows = 0;
    int pitch = 0;
    std::vector<std::uint8_t> bits;
};

void LoadGlyph(FT_Face face, unsigned char byte, Glyph& glyph)
{
    glyph.loaded = true;
    const FT_UInt index = FT_Get_Char_Index(face, Windows1252ToUnicode(byte));
    // On failure the glyph stays marked loaded with zero advance and no bits, so it takes no space
    // and is not retried.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return;
    const FT_GlyphSlot slot = face->glyph;
    // The advance is in 26.6 fixed point, and adding 32 before the shift rounds to the nearest
    // pixel: 608 (9.5 px) gives 640 >> 6 = 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is already set, so a glyph without a usable bitmap still moves the pen.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO || bitmap.buffer == nullptr) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.pitch = std::abs(bitmap.pitch);
    const std::uint8_t* src = bitmap.buffer;
    glyph.bits.resize(static_cast<std::size_t>(glyph.pitch) * glyph.rows);
    for (int r = 0; r < glyph.rows; ++r) {
        // For a negative pitch, source row rows − 1 − r is copied into slot r.
        const std::uint8_t* row = bitmap.pitch >= 0 ? src + r * bitmap.pitch
                                                    : src + (glyph.rows - 1 - r) * glyph.pitch;
        std::copy_n(row, glyph.pitch, glyph.bits.begin() + r * glyph.pitch);
    }
}

void Blit(const PixelBuffer& b, const Glyph& g, int x, int y, Pixel value)
{
    const int y0 = std::max(y, 0), y1 = std::min(y + g.rows, b.height);
    const int x0 = std::max(x, 0), x1 = std::min(x + g.width, b.width);
    for (int py = y0; py < y1; ++py) {
        const std::uint8_t* bits = g.bits.data() + (py - y) * g.pitch;
        Pixel* out = b.row(py);
        for (int px = x0; px < x1; ++px) {
            const int col = px - x;
            // Bits are read most significant first: column 10 tests byte 1 with mask 0x80 >> 2 =
            // 0x20.
            if (bits[col >> 3] & (0x80 >> (col & 7))) out[px] = value;
        }
    }
}

}  // namespace

void Text(const PixelBuffer& b, const FontFace* font, int height, Point origin,
          std::string_view text, Pixel foreground, Pixel background)
{
    if (font == nullptr || text.empty() || height == 0) return;
    const FT_Face face = static_cast<FT_Face>(font->handle());
    const double cellUnits = font->cellAscent() + font->cellDescent();
    // A negative height is an em height scaled to a cell: −12 with ascent plus descent 2400 and
    // 2048 units per em gives 12 × 2400 / 2048 ≈ 14.06, rounded to 14.
    int cell = height > 0 ? height
                          : static_cast<int>(std::lround(-double(height) * cellUnits /
                                                         font->unitsPerEm()));
    cell = std::clamp(cell, 1, kMaxCellHeight);
    // The left edge is not tested, since text starting left of the buffer can still reach into it.
    if (origin.y >= b.height || origin.y + cell <= 0 || origin.x >= b.width) return;

    // The em size that gives the requested cell height.
    const double ppem = cell * font->unitsPerEm() / cellUnits;
    // At 72 dpi one point is one pixel, so the 26.6 size is ppem × 64. A cell of 14 with those
    // units gives ppem ≈ 11.95 and size 765. The minimum of 1 keeps the size nonzero.
    const FT_F26Dot6 size = std::max<FT_F26Dot6>(1, std::lround(ppem * 64));
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) return;
    const int ascent = static_cast<int>(std::lround(font->cellAscent() * cell / cellUnits));

    // Lay out the characters up to the right edge. Text is bytes, so at most
    // 256 different glyphs occur, each loaded once.
    std::array<Glyph, 256> glyphs;
    std::size_t count = 0;
    // long long keeps a long run of advances from overflowing int.
    long long right = origin.x;
    // The character that crosses the right edge is still laid out, so a partly visible last glyph
    // is drawn.
    while (count < text.size() && right < b.width) {
        Glyph& g = glyphs[static_cast<unsigned char>(text[count])];
        if (!g.loaded) LoadGlyph(face, static_cast<unsigned char>(text[count]), g);
        right += g.advance;
        ++count;
    }
    // The background covers only the laid-out cells, cut at the buffer's right edge; FillRect
    // clips the rest.
    FillRect(b, origin.x, origin.y, static_cast<int>(std::min<long long>(right, b.width)),
             origin.y + cell, background);

    long long x = origin.x;
    const int baseline = origin.y + ascent;
    for (std::size_t i = 0; i < count; ++i) {
        const Glyph& g = glyphs[static_cast<unsigned char>(text[i])];
        // Glyphs ending left of the buffer, and those with no bitmap such as spaces or failed
        // loads, are skipped but still advance x.
        if (x + g.left + g.width > 0 && !g.bits.empty())
            Blit(b, g, static_cast<int>(x) + g.left, baseline - g.top, foreground);
        x += g.advance;
    }
}

}  // namespace gdi::raster
