#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gdi::raster {
namespace {

void FillRow(const PixelBuffer& b, int y, int x0, int x1, Pixel value)
{
    if (y < 0 || y >= b.height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, b.width);
    if (x0 >= x1) return;
    std::fill_n(b.row(y) + x0, x1 - x0, value);
}

// Fills column x over rows [y0, y1), stepping by the row pitch.
void FillColumn(const PixelBuffer& b, int x, int y0, int y1, Pixel value)
{
    if (x < 0 || x >= b.width) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, b.height);
    Pixel* p = b.row(y0) + x;
    for (int y = y0; y < y1; ++y, p += b.stride) *p = value;
}

// n / d rounded to the nearest integer, halves upwards; d > 0.
std::int64_t DivideRounded(std::int64_t n, std::int64_t d)
{
    std::int64_t twice = 2 * n + d;
    std::int64_t q = twice / (2 * d);
    if (twice % (2 * d) != 0 && twice < 0) --q;
    return q;
}

// Calls span(y, xl, xr) for the pixels of the line from a to b, row by row
// (xl ≤ xr, both included). The end point is left out unless includeEnd.
// Only the part of the line within `margin` pixels of the buffer is walked,
// so the work is bounded by the buffer's size, whatever the end points.
template <class Span>
void ForEachLineSpan(const PixelBuffer& buf, Point a, Point b, bool includeEnd, int margin,
                     Span span)
{
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    if (dx == 0 && dy == 0) {
        if (includeEnd) span(a.y, a.x, a.x);
        return;
    }
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t last = includeEnd ? steps : steps - 1;
    // The range of steps whose major coordinate lies near the buffer.
    const std::int64_t start = xMajor ? a.x : a.y;
    const std::int64_t dir = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t lo = -margin;
    const std::int64_t hi = (xMajor ? buf.width : buf.height) + margin;
    std::int64_t t0 = 0, t1 = last;
    if (dir > 0) {
        t0 = std::max<std::int64_t>(t0, lo - start);
        t1 = std::min<std::int64_t>(t1, hi - start);
    } else {
        t0 = std::max<std::int64_t>(t0, start - hi);
        t1 = std::min<std::int64_t>(t1, start - lo);
    }
    if (xMajor) {
        // Runs of pixels on one row become one span.
        bool open = false;
        int runY = 0, runL = 0, runR = 0;
        for (std::int64_t t = t0; t <= t1; ++t) {
            int x = static_cast<int>(start + dir * t);
            int y = static_cast<int>(a.y + DivideRounded(t * dy, steps));
            if (open && y == runY) {
                runL = std::min(runL, x);
                runR = std::max(runR, x);
                continue;
            }
            if (open) span(runY, runL, runR);
            open = true;
            runY = y;
            runL = runR = x;
        }
        if (open) span(runY, runL, runR);
    } else {
        for (std::int64_t t = t0; t <= t1; ++t) {
            int y = static_cast<int>(start + dir * t);
            int x = static_cast<int>(a.x + DivideRounded(t * dx, steps));
            span(y, x, x);
        }
    }
}

// Sweeps the pen tip along a span of path pixels [xl, xr] on row y.
void StrokeSpan(const PixelBuffer& b, const PenTip& tip, int y, int xl, int xr, Pixel value)
{
    for (int dy = tip.first(); dy < tip.first() + tip.width(); ++dy)
        FillRow(b, y + dy, xl + tip.left(dy), xr + tip.right(dy) + 1, value);
}

// The device box shrunk so that the pen tip swept along its border stays
// inside the original box.
void ShrinkForInsideFrame(const PenTip& tip, int& x0, int& y0, int& x1, int& y1)
{
    const int before = -tip.first();
    const int after = tip.width() + tip.first() - 1;
    x0 += before;
    y0 += before;
    x1 -= after;
    y1 -= after;
}

}  // namespace

PenTip::PenTip(int width) : width_(std::clamp(width, 1, kMaxPenWidth))
{
    const double centre = (width_ % 2) * 0.5;
    const double radius = width_ / 2.0;
    for (int i = 0; i < width_; ++i) {
        const int dy = first() + i;
        const double cy = dy + 0.5 - centre;
        const double half = std::sqrt(std::max(0.0, radius * radius - cy * cy));
        left_[i] = static_cast<int>(std::ceil(centre - 0.5 - half));
        right_[i] = static_cast<int>(std::floor(centre - 0.5 + half));
    }
    int widest = 0;
    for (int i = 0; i < width_; ++i) widest = std::max(widest, right_[i] - left_[i]);
    widestFirst_ = widestLast_ = first();
    while (right(widestFirst_) - left(widestFirst_) < widest) ++widestFirst_;
    widestLast_ = first() + width_ - 1;
    while (right(widestLast_) - left(widestLast_) < widest) --widestLast_;
}

// Row r of the swept line takes the tip's rows r − y for every path row y
// it passes; the widest of them is the one nearest the tip's widest rows.
// That is a widest row for every r in [y0 + widestFirst, y1 + widestLast],
// row r − y0 above that range and row r − y1 below it.
Box VerticalBody(const PenTip& tip, int x, int y0, int y1)
{
    const int w = tip.widestFirst();
    return {x + tip.left(w), y0 + w, x + tip.right(w) + 1, y1 + tip.widestLast() + 1};
}

void VerticalCaps(const PixelBuffer& b, const PenTip& tip, int x, int y0, int y1, Pixel value)
{
    for (int dy = tip.first(); dy < tip.widestFirst(); ++dy)
        FillRow(b, y0 + dy, x + tip.left(dy), x + tip.right(dy) + 1, value);
    for (int dy = tip.widestLast() + 1; dy < tip.first() + tip.width(); ++dy)
        FillRow(b, y1 + dy, x + tip.left(dy), x + tip.right(dy) + 1, value);
}

void FillRect(const PixelBuffer& b, int x0, int y0, int x1, int y1, Pixel value)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, b.width);
    y1 = std::min(y1, b.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) std::fill_n(b.row(y) + x0, x1 - x0, value);
}

void Line(const PixelBuffer& b, Point a, Point e, int width, Pixel value)
{
    Line(b, a, e, PenTip(width), value);
}

void Line(const PixelBuffer& b, Point a, Point e, const PenTip& tip, Pixel value)
{
    if (tip.width() == 1) {
        if (a.y == e.y) {
            if (a.x < e.x) FillRow(b, a.y, a.x, e.x, value);
            else FillRow(b, a.y, e.x + 1, a.x + 1, value);
            return;
        }
        if (a.x == e.x) {
            if (a.y < e.y) FillColumn(b, a.x, a.y, e.y, value);
            else FillColumn(b, a.x, e.y + 1, a.y + 1, value);
            return;
        }
        ForEachLineSpan(b, a, e, false, 0,
                        [&](int y, int xl, int xr) { FillRow(b, y, xl, xr + 1, value); });
        return;
    }
    if (a.y == e.y) {  // one span: the tip swept along it
        StrokeSpan(b, tip, a.y, std::min(a.x, e.x), std::max(a.x, e.x), value);
        return;
    }
    ForEachLineSpan(b, a, e, true, tip.width(), [&](int y, int xl, int xr) {
        if (y + tip.first() + tip.width() <= 0 || y + tip.first() >= b.height) return;
        StrokeSpan(b, tip, y, xl, xr, value);
    });
}

void Rectangle(const PixelBuffer& b, int x0, int y0, int x1, int y1, int width, Frame frame,
               Pixel outline, Pixel fill)
{
    const PenTip tip(width);
    if (frame == Frame::Inside) ShrinkForInsideFrame(tip, x0, y0, x1, y1);
    if (x0 >= x1 || y0 >= y1) return;
    if (tip.width() == 1) {
        // Row by row: each row between the top and bottom edges is written
        // once, outline, fill, outline, rather than stepping down the two
        // side columns after the fill.
        FillRow(b, y0, x0, x1, outline);
        const int first = std::max(y0 + 1, 0);
        const int last = std::min(y1 - 1, b.height);  // exclusive
        for (int y = first; y < last; ++y) {
            FillRow(b, y, x0, x0 + 1, outline);
            FillRow(b, y, x0 + 1, x1 - 1, fill);
            FillRow(b, y, x1 - 1, x1, outline);
        }
        FillRow(b, y1 - 1, x0, x1, outline);
        return;
    }
    FillRect(b, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
    StrokeSpan(b, tip, y0, x0, x1 - 1, outline);
    StrokeSpan(b, tip, y1 - 1, x0, x1 - 1, outline);
    const int first = std::max(y0 + 1, -tip.width());
    const int last = std::min(y1 - 2, b.height + tip.width());
    for (int y = first; y <= last; ++y) {
        StrokeSpan(b, tip, y, x0, x0, outline);
        StrokeSpan(b, tip, y, x1 - 1, x1 - 1, outline);
    }
}

namespace {

// The pixels of row y whose centres lie inside the ellipse inscribed in the
// box: [left, right], empty when left > right.
struct EllipseRows {
    double cx, cy, a, b;
    int top, bottom;  // rows [top, bottom)

    bool Span(int y, int& left, int& right) const
    {
        if (y < top || y >= bottom) return false;
        const double d = (y + 0.5 - cy) / b;
        if (d * d > 1.0) return false;
        const double half = a * std::sqrt(1.0 - d * d);
        const double l = std::ceil(cx - half - 0.5);
        const double r = std::floor(cx + half - 0.5);
        if (l > r) return false;
        left = static_cast<int>(l);
        right = static_cast<int>(r);
        return true;
    }
};

}  // namespace

void Ellipse(const PixelBuffer& b, int x0, int y0, int x1, int y1, int width, Frame frame,
             Pixel outline, Pixel fill)
{
    const PenTip tip(width);
    if (frame == Frame::Inside) ShrinkForInsideFrame(tip, x0, y0, x1, y1);
    if (x0 >= x1 || y0 >= y1) return;
    const EllipseRows rows{(double(x0) + x1) / 2, (double(y0) + y1) / 2, (double(x1) - x0) / 2,
                           (double(y1) - y0) / 2, y0, y1};
    const int margin = tip.width();
    const int first = std::max(y0, -margin);
    const int last = std::min(y1 - 1, b.height + margin);
    for (int y = first; y <= last; ++y) {
        int l, r;
        if (!rows.Span(y, l, r)) continue;
        FillRow(b, y, l, r + 1, fill);
    }
    // A pixel of the outline is one of the ellipse's own pixels that has a
    // neighbour (left, right, above or below) outside it.
    for (int y = first; y <= last; ++y) {
        int l, r;
        if (!rows.Span(y, l, r)) continue;
        int il = l + 1, ir = r - 1;  // the inside of the row, before the rows around
        int al, ar, bl, br;
        if (rows.Span(y - 1, al, ar) && rows.Span(y + 1, bl, br)) {
            il = std::max({il, al, bl});
            ir = std::min({ir, ar, br});
        } else {
            ir = il - 1;
        }
        if (il > ir) {
            StrokeSpan(b, tip, y, l, r, outline);
        } else {
            StrokeSpan(b, tip, y, l, il - 1, outline);
            StrokeSpan(b, tip, y, ir + 1, r, outline);
        }
    }
}

}  // namespace gdi::raster
