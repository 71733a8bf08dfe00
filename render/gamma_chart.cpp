// The gamma chart: five fields of alternating one-pixel black and white
// lines, which average to half the light, each with a solid grey square in
// its middle at the level a gamma gives for half the light, and the gamma
// written under it on a mid-grey row.
#include "gdi/device_context.h"
#include "render/extras.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace render {
namespace {

// The part of the height that the labels' row takes: one twelfth.
constexpr int kLabelRowShare = 12;

struct Field {
    int left = 0, right = 0;  // columns [left, right)
    int squareLeft = 0, squareTop = 0, squareSide = 0;
    gdi::Pixel grey = 0;
};

std::string GammaLabel(int tenths)
{
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The label drawn in the program's font into a scratch image of the cell's
// height, then copied centred under the field: only the columns that hold
// ink count for the centring.
void DrawLabel(const gdi::PixelBuffer& target, const Field& field, int top, int cellHeight,
               int tenths, gdi::Pixel ink, gdi::Pixel background, const Masks& masks)
{
    const int width = field.right - field.left;
    gdi::Image scratch(width, cellHeight, background);
    {
        gdi::DeviceContext dc(scratch.buffer(), {});
        gdi::Font font;
        font.CreateFontA(cellHeight, 0, 0, 0, gdi::FW_NORMAL, 0, 0, 0, gdi::ANSI_CHARSET, 0, 0, 0,
                         gdi::DEFAULT_PITCH | gdi::FF_SWISS, "Arial");
        gdi::Font* kept = dc.SelectObject(font);
        dc.SetTextColor(masks.Grey(0));
        dc.SetBkColor(masks.Grey(kMidGrey));
        dc.TextOut(0, 0, GammaLabel(tenths));
        if (kept != nullptr) dc.SelectObject(*kept);
    }
    int first = width, last = -1;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < width; ++x) {
            if (scratch.at(x, y) != ink) continue;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    if (last < first) return;
    const int inked = last - first + 1;
    const int left = field.left + (width - inked) / 2;
    for (int y = 0; y < cellHeight && top + y < target.height; ++y) {
        gdi::Pixel* row = target.row(top + y) + left;
        for (int x = 0; x < inked; ++x) row[x] = scratch.at(first + x, y);
    }
}

}  // namespace

int GammaGrey(int tenths)
{
    return static_cast<int>(std::lround(255.0 * std::pow(0.5, 10.0 / tenths)));
}

void DrawGammaChart(const gdi::PixelBuffer& target, const Masks& masks)
{
    const int width = target.width, height = target.height;
    if (width <= 0 || height <= 0) return;
    const int labelRow = height / kLabelRowShare;
    const int fieldHeight = height - labelRow;
    const gdi::Pixel black = gdi::ToPixel(masks.Grey(0));
    const gdi::Pixel white = gdi::ToPixel(masks.Grey(255));
    const gdi::Pixel background = gdi::ToPixel(masks.Grey(kMidGrey));

    Field fields[kGammaCount];
    for (int i = 0; i < kGammaCount; ++i) {
        Field& f = fields[i];
        f.left = static_cast<int>(std::int64_t{i} * width / kGammaCount);
        f.right = static_cast<int>(std::int64_t{i + 1} * width / kGammaCount);
        const int fieldWidth = f.right - f.left;
        // At least a third of the field's width, as far as the height allows.
        f.squareSide = std::min((fieldWidth + 2) / 3, fieldHeight);
        f.squareLeft = f.left + (fieldWidth - f.squareSide) / 2;
        f.squareTop = (fieldHeight - f.squareSide) / 2;
        f.grey = gdi::ToPixel(masks.Grey(GammaGrey(kGammaTenths[i])));
    }

    for (int y = 0; y < fieldHeight; ++y) {
        gdi::Pixel* row = target.row(y);
        std::fill_n(row, width, y % 2 == 0 ? black : white);
        for (const Field& f : fields) {
            if (y >= f.squareTop && y < f.squareTop + f.squareSide)
                std::fill_n(row + f.squareLeft, f.squareSide, f.grey);
        }
    }
    for (int y = fieldHeight; y < height; ++y) std::fill_n(target.row(y), width, background);

    for (int i = 0; i < kGammaCount; ++i) {
        const Field& f = fields[i];
        // A cell three quarters of the row high, and narrow enough for the
        // label to fit its field.
        const int cellHeight = std::min(labelRow * 3 / 4, (f.right - f.left) / 2);
        if (cellHeight < 1) continue;
        DrawLabel(target, f, fieldHeight + (labelRow - cellHeight) / 2, cellHeight, kGammaTenths[i],
                  black, background, masks);
    }
}

}  // namespace render
