#include "check/comparison.h"

#include <algorithm>

namespace check {
namespace {

// The part of the grab that the drawn picture covers, in the grab's
// coordinates: columns [x0, x1), rows [y0, y1).
struct Covered {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Whether column `x` of the grab, within the covered rows, holds column
// `x - left + offset` of the drawn picture.
bool ColumnHolds(const Pixels& drawn, const Pixels& grab, const Covered& c, int left, int top, int x,
                 int offset)
{
    const int d = x - left + offset;
    if (d < 0 || d >= drawn.width) return false;
    for (int y = c.y0; y < c.y1; ++y) {
        if (grab.at(x, y) != drawn.at(d, y - top)) return false;
    }
    return true;
}

bool RowHolds(const Pixels& drawn, const Pixels& grab, const Covered& c, int left, int top, int y,
              int offset)
{
    const int d = y - top + offset;
    if (d < 0 || d >= drawn.height) return false;
    for (int x = c.x0; x < c.x1; ++x) {
        if (grab.at(x, y) != drawn.at(x - left, d)) return false;
    }
    return true;
}

// Whether every column (or row) that differs holds its neighbour of the
// drawn picture instead; sets `from` to the first of them. The last one,
// after such a shift, may hold neither: the picture has moved off it, and
// the desktop shows what lies behind.
template <class Holds>
bool ShiftedByOne(int first, int end, Holds holds, int& from)
{
    bool shifted = false;
    for (int i = first; i < end; ++i) {
        if (holds(i, 0)) continue;
        if (!holds(i, -1) && !holds(i, 1)) {
            if (shifted && i == end - 1) continue;
            return false;
        }
        if (!shifted) from = i;
        shifted = true;
    }
    return shifted;
}

int Channel(gdi::Pixel p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }

// Whether grabbed pixel `value` at drawn position (x, y) lies, channel by
// channel, between the values of the drawn pixels around it, which are not
// all the same: what resampling makes of an edge.
bool Intermediate(const Pixels& drawn, int x, int y, gdi::Pixel value)
{
    constexpr int kReach = 2;
    const int xa = std::max(0, x - kReach), xb = std::min(drawn.width - 1, x + kReach);
    const int ya = std::max(0, y - kReach), yb = std::min(drawn.height - 1, y + kReach);
    bool edge = false;
    for (const int shift : {16, 8, 0}) {
        int low = 255, high = 0;
        for (int v = ya; v <= yb; ++v) {
            for (int u = xa; u <= xb; ++u) {
                const int channel = Channel(drawn.at(u, v), shift);
                low = std::min(low, channel);
                high = std::max(high, channel);
            }
        }
        const int mine = Channel(value, shift);
        if (mine < low || mine > high) return false;
        edge = edge || low != high;
    }
    return edge;
}

}  // namespace

Comparison Compare(Pixels drawn, Pixels grab, int left, int top)
{
    Comparison result;
    Covered c;
    c.x0 = std::max(0, left);
    c.y0 = std::max(0, top);
    c.x1 = std::min(grab.width, left + drawn.width);
    c.y1 = std::min(grab.height, top + drawn.height);
    // Parts of the drawn picture beyond the grab lie off the monitor; every
    // pixel of the monitor must be covered.
    const bool whole = c.x0 == 0 && c.y0 == 0 && c.x1 == grab.width && c.y1 == grab.height;
    if (c.empty()) {
        result.kind = Difference::Size;
        return result;
    }
    result.compared = std::int64_t{c.x1 - c.x0} * (c.y1 - c.y0);
    std::int64_t intermediate = 0;
    for (int y = c.y0; y < c.y1; ++y) {
        for (int x = c.x0; x < c.x1; ++x) {
            const gdi::Pixel value = grab.at(x, y);
            if (value == drawn.at(x - left, y - top)) continue;
            ++result.differing;
            if (Intermediate(drawn, x - left, y - top, value)) ++intermediate;
        }
    }
    if (!whole) {
        result.kind = Difference::Size;
        return result;
    }
    if (result.differing == 0) return result;

    const auto column = [&](int x, int offset) { return ColumnHolds(drawn, grab, c, left, top, x, offset); };
    const auto row = [&](int y, int offset) { return RowHolds(drawn, grab, c, left, top, y, offset); };
    if (ShiftedByOne(c.x0, c.x1, column, result.from)) {
        result.kind = Difference::ShiftedColumn;
    } else if (ShiftedByOne(c.y0, c.y1, row, result.from)) {
        result.kind = Difference::ShiftedRow;
    } else if (intermediate * 10 >= result.differing * 9) {
        // Nine in ten of the differing pixels or more.
        result.kind = Difference::BlurredEdges;
    } else {
        result.kind = Difference::Colours;
    }
    return result;
}

}  // namespace check

namespace check {

gdi::Image DifferencePicture(Pixels drawn, Pixels grab, int left, int top)
{
    gdi::Image picture(grab.width, grab.height);
    const gdi::PixelBuffer target = picture.buffer();
    for (int y = 0; y < grab.height; ++y) {
        gdi::Pixel* row = target.row(y);
        for (int x = 0; x < grab.width; ++x) {
            const int dx = x - left, dy = y - top;
            const gdi::Pixel value = grab.at(x, y);
            if (dx < 0 || dy < 0 || dx >= drawn.width || dy >= drawn.height) {
                row[x] = 0xFF0000FFu;
            } else if (drawn.at(dx, dy) != value) {
                row[x] = 0xFFFF0000u;
            } else {
                row[x] = 0xFF000000u | ((value >> 2) & 0x3F3F3Fu);
            }
        }
    }
    return picture;
}

}  // namespace check
