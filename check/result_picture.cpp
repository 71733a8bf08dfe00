/*
 * Draws the report's lines over a picture with the program's own text renderer. The lines are
 * wrapped at 72 characters, converted to Windows-1252 and set in Arial at weight 400. DrawResult
 * tries cell heights from large to small, measuring each with InkWidth, until the box fits. It
 * then fills a centred black box with a white border and draws the lines into it.
 */
#include "check/result_picture.h"

#include "gdi/font_library.h"
#include "gdi/text.h"
#include "gdi/windows1252.h"

#include <algorithm>
#include <memory>

namespace check {
namespace {

constexpr gdi::Pixel kInk = 0xFFFFFFFFu;
constexpr gdi::Pixel kBox = 0xFF000000u;
constexpr std::size_t kWrapAt = 72;  // characters a line

std::string ToWindows1252(const std::string& utf8)
{
    std::u16string wide;
    // Only the characters the report uses beyond ASCII matter here; anything
    // else that is not valid shows as '?'.
    if (auto bytes = gdi::Utf8ToWindows1252(utf8)) return *bytes;
    // Each byte of 0x80 or above becomes '?', so one character of several UTF-8 bytes shows as
    // several.
    for (unsigned char c : utf8) wide += c < 0x80 ? static_cast<char16_t>(c) : u'?';
    return gdi::Utf16ToWindows1252(wide);
}

std::vector<std::string> Wrapped(const std::vector<std::string>& lines)
{
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        std::string rest = line;
        while (rest.size() > kWrapAt) {
            // The last space at or before index 72 ends the line and is dropped; with none, or one
            // only at index 0, the line is cut at 72. For example, 100 characters with spaces at
            // 60 and 80 give 60 characters, then the 39 after the space.
            std::size_t cut = rest.rfind(' ', kWrapAt);
            if (cut == std::string::npos || cut == 0) cut = kWrapAt;
            result.push_back(rest.substr(0, cut));
            rest = rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
        }
        result.push_back(rest);
    }
    return result;
}

// The widest line's inked width at cell height `cell`, drawn into a
// scratch image of `limit` columns.
int InkWidth(const gdi::FontFace* face, int cell, const std::vector<std::string>& lines, int limit)
{
    int widest = 0;
    for (const std::string& line : lines) {
        gdi::Image scratch(limit, cell, kBox);
        gdi::raster::Text(scratch.buffer(), face, cell, {0, 0}, line, kInk, kBox);
        // Columns are scanned from the right only down to the widest found so far, so a line costs
        // work only where it could be wider.
        for (int x = limit - 1; x >= widest; --x) {
            bool inked = false;
            for (int y = 0; y < cell && !inked; ++y) inked = scratch.at(x, y) == kInk;
            if (inked) {
                widest = x + 1;
                break;
            }
        }
    }
    return widest;
}

}  // namespace

void DrawResult(const gdi::PixelBuffer& target, const std::vector<std::string>& utf8Lines)
{
    const std::shared_ptr<const gdi::FontFace> face = gdi::FindFontFace("Arial", 400, false);
    std::vector<std::string> lines;
    for (const std::string& line : Wrapped(utf8Lines)) lines.push_back(ToWindows1252(line));
    if (face == nullptr || lines.empty() || target.width <= 0 || target.height <= 0) return;

    const int count = static_cast<int>(lines.size());
    // At 2160 rows the first try is 60, then 45, 33, 24, 18, 13 and 9; after 9 comes 6, which ends
    // the loop and draws nothing.
    int cell = std::clamp(target.height / 36, 8, 64);
    int width = 0;
    // Smaller text until the box, a cell's margin round the text, fits.
    for (; cell >= 8; cell = cell * 3 / 4) {
        width = InkWidth(face.get(), cell, lines, target.width);
        if (width + 2 * cell <= target.width && (count + 2) * cell <= target.height) break;
    }
    if (cell < 8) return;
    const int boxWidth = width + 2 * cell, boxHeight = (count + 2) * cell;
    const int left = (target.width - boxWidth) / 2, top = (target.height - boxHeight) / 2;
    const int border = std::max(1, cell / 8);
    for (int y = top; y < top + boxHeight; ++y) {
        gdi::Pixel* row = target.row(y);
        const bool edgeRow = y < top + border || y >= top + boxHeight - border;
        for (int x = left; x < left + boxWidth; ++x) {
            const bool edge = edgeRow || x < left + border || x >= left + boxWidth - border;
            row[x] = edge ? kInk : kBox;
        }
    }
    // This is a view of the target that starts at the box's corner and shares its stride, so text
    // positions count from the box; each line starts a cell in, at row (i + 1) * cell.
    const gdi::PixelBuffer inside{target.row(top) + left, boxWidth - border, boxHeight, target.stride};
    for (int i = 0; i < count; ++i)
        gdi::raster::Text(inside, face.get(), cell, {cell, (i + 1) * cell}, lines[static_cast<std::size_t>(i)],
                          kInk, kBox);
}

}  // namespace check
