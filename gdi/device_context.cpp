#include "gdi/device_context.h"

#include "gdi/raster.h"
#include "gdi/text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace gdi {

DeviceContext::DeviceContext(PixelBuffer target, ScreenMetrics screen)
    : target_(target), screen_(screen), pen_(&BlackPen()), brush_(&WhiteBrush()), font_(&SystemFont())
{
    ++pen_->selections_;
    ++brush_->selections_;
    ++font_->selections_;
}

DeviceContext::~DeviceContext()
{
    Flush();
    --pen_->selections_;
    --brush_->selections_;
    --font_->selections_;
}

template <class T>
T* DeviceContext::Swap(T*& slot, T& object)
{
    if (!object.IsCreated()) return nullptr;
    T* previous = slot;
    --previous->selections_;
    ++object.selections_;
    slot = &object;
    return previous;
}

Pen* DeviceContext::SelectObject(Pen& pen) { return Swap(pen_, pen); }
Brush* DeviceContext::SelectObject(Brush& brush) { return Swap(brush_, brush); }
Font* DeviceContext::SelectObject(Font& font) { return Swap(font_, font); }

int DeviceContext::DevicePenWidth() const
{
    return std::max(1, mapping_.LengthX(pen_->width()));
}

const raster::PenTip& DeviceContext::PenTipOf(int width)
{
    if (tip_.width() != std::clamp(width, 1, raster::kMaxPenWidth)) tip_ = raster::PenTip(width);
    return tip_;
}

// Maps a figure's box to device pixels, corners in either order, and draws
// it in the current pen and brush with one of the layer's figure shapes.
template <class Figure>
void DeviceContext::DrawFigure(Figure figure, int left, int top, int right, int bottom)
{
    Point a = mapping_.ToDevice({left, top});
    Point b = mapping_.ToDevice({right, bottom});
    if (a.x > b.x) std::swap(a.x, b.x);
    if (a.y > b.y) std::swap(a.y, b.y);
    const auto frame = pen_->style() == PS_INSIDEFRAME ? raster::Frame::Inside : raster::Frame::Centred;
    WritePendingColumns();
    figure(target_, a.x, a.y, b.x, b.y, DevicePenWidth(), frame, ToPixel(pen_->colour()),
           ToPixel(brush_->colour()));
}

void DeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    DrawFigure(raster::Rectangle, left, top, right, bottom);
}

void DeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    DrawFigure(raster::Ellipse, left, top, right, bottom);
}

void DeviceContext::MoveTo(int x, int y)
{
    position_ = {x, y};
}

void DeviceContext::LineTo(int x, int y)
{
    const int fromUnit = position_.y;
    const Point a = mapping_.ToDevice(position_);
    const Point b = mapping_.ToDevice({x, y});
    const raster::PenTip& tip = PenTipOf(DevicePenWidth());
    const int width = tip.width();
    const Pixel value = ToPixel(pen_->colour());
    position_ = {x, y};
    if (a.x == b.x && a.y != b.y) {
        if (width > 1) AddVerticalLine(a.x, x, std::min(a.y, b.y), std::max(a.y, b.y), tip, value);
        // A 1-pixel line leaves out its end point: rows [a, b) downwards,
        // (b, a] upwards.
        else if (a.y < b.y) AddVerticalLine(a.x, x, a.y, b.y - 1, tip, value);
        else AddVerticalLine(a.x, x, b.y + 1, a.y, tip, value);
        return;
    }
    WritePendingColumns();
    raster::Line(target_, a, b, tip, value);
    if (fromUnit != y || (width == 1 && a.x == b.x) || !mapping_.RowTallerThanPixel()) return;
    // A horizontal line in logical row y: the columns of its widest row and
    // the rows of its pen.
    RowLines line{drawing_, y, std::min(a.x, b.x), std::max(a.x, b.x), a.y + tip.first(),
                  a.y + tip.first() + tip.width() - 1};
    if (width == 1) {
        if (a.x < b.x) --line.right;  // the end point is left out
        else ++line.left;
    } else {
        line.left += tip.left(tip.widestFirst());
        line.right += tip.right(tip.widestFirst());
    }
    JoinNeighbouringRows(a.y, line, value);
}

// The body of a vertical line joins the gathered ones; its caps, which lie
// above and below the rows of every gathered body, are written at once.
void DeviceContext::AddVerticalLine(int x, int unit, int y0, int y1, const raster::PenTip& tip, Pixel value)
{
    const raster::Box body = raster::VerticalBody(tip, x, y0, y1);
    // A body wholly outside the target joins nothing; its caps may still
    // reach in, over rows of the gathered bodies drawn before it.
    if (!AddColumns(body.x0, body.x1, unit, body.y0, body.y1, value)) WritePendingColumns();
    raster::VerticalCaps(target_, tip, x, y0, y1, value);
}

bool DeviceContext::AddColumns(int x0, int x1, int unit, int top, int bottom, Pixel value)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, target_.height);
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target_.width);
    if (x0 >= x1 || top >= bottom) return false;
    if (!pending_.empty() && (top != pending_.top || bottom != pending_.bottom)) WritePendingColumns();
    if (pending_.row.empty()) {
        pending_.row.resize(static_cast<std::size_t>(target_.width));
        pending_.covered.resize(static_cast<std::size_t>(target_.width));
        pending_.unit.resize(static_cast<std::size_t>(target_.width));
    }
    if (pending_.empty()) {
        pending_.top = top;
        pending_.bottom = bottom;
        pending_.left = x0;
        pending_.right = x1 - 1;
    }
    for (int x = x0; x < x1; ++x) {
        pending_.row[x] = value;
        pending_.covered[x] = 1;
        pending_.unit[x] = unit;
    }
    pending_.left = std::min(pending_.left, x0);
    pending_.right = std::max(pending_.right, x1 - 1);
    return true;
}

// Where one logical unit is more than a pixel wide, the columns of units x
// and x + 1 can lie two or more pixels apart. A line drawn in each of two
// neighbouring units then covers the pixels between them too, so a ramp of
// lines one unit apart has no gaps on a screen wider than the canvas. A lone
// line keeps its width.
void DeviceContext::CloseGapsBetweenNeighbouringUnits()
{
    int previous = -1;
    for (int x = pending_.left; x <= pending_.right; ++x) {
        if (!pending_.covered[x]) continue;
        if (previous >= 0 && x - previous > 1 &&
            std::abs(static_cast<long long>(pending_.unit[x]) - pending_.unit[previous]) == 1) {
            for (int gap = previous + 1; gap < x; ++gap) {
                pending_.row[gap] = pending_.row[previous];
                pending_.covered[gap] = 1;
            }
        }
        previous = x;
    }
}

void DeviceContext::WritePendingColumns()
{
    if (pending_.empty()) return;
    CloseGapsBetweenNeighbouringUnits();
    // Runs of covered columns, each copied into every row at once.
    std::vector<std::pair<int, int>> runs;
    for (int x = pending_.left; x <= pending_.right;) {
        if (!pending_.covered[x]) {
            ++x;
            continue;
        }
        const int start = x;
        while (x <= pending_.right && pending_.covered[x]) pending_.covered[x++] = 0;
        runs.emplace_back(start, x);
    }
    const Pixel* source = pending_.row.data();
    for (int y = pending_.top; y < pending_.bottom; ++y) {
        Pixel* out = target_.row(y);
        for (auto [from, to] : runs) std::copy(source + from, source + to, out + from);
    }
    pending_.left = 0;
    pending_.right = -1;
}

void DeviceContext::Flush()
{
    WritePendingColumns();
    if (++drawing_ == 0) {  // after 2^32 drawings: forget every record for sure
        std::fill(rowLines_.begin(), rowLines_.end(), RowLines{});
        drawing_ = 1;
    }
}

// The lines of logical row `unit` if they lie on pixel row `row` in this
// drawing, else null.
const DeviceContext::RowLines* DeviceContext::LinesOfUnitAt(int row, long long unit) const
{
    if (row < 0 || row >= static_cast<int>(rowLines_.size())) return nullptr;
    const RowLines& lines = rowLines_[static_cast<std::size_t>(row)];
    return lines.drawing == drawing_ && lines.unit == unit ? &lines : nullptr;
}

// Where one logical unit is more than a pixel tall, the rows of units y and
// y + 1 can lie two or more pixels apart. Where lines in both units cover
// the same columns, the rows between them take the upper line: this line's
// colour when the neighbour lies below, the neighbour's last row when it lies
// above. So a figure filled one logical row at a time is solid at any scale,
// whichever way its rows were drawn, while a line with no neighbour keeps its
// pen's width.
void DeviceContext::JoinNeighbouringRows(int row, const RowLines& line, Pixel value)
{
    if (row < 0 || row >= target_.height) return;
    for (long long unit : {line.unit - 1LL, line.unit + 1LL}) {
        if (unit < INT_MIN || unit > INT_MAX) continue;
        const int neighbourRow = mapping_.ToDeviceY(static_cast<int>(unit));
        const RowLines* other = LinesOfUnitAt(neighbourRow, unit);
        if (other == nullptr) continue;
        const int left = std::max({line.left, other->left, 0});
        const int right = std::min({line.right, other->right, target_.width - 1});
        if (left > right) continue;
        if (neighbourRow > row) {
            const int first = std::max(line.bottom + 1, 0);
            const int last = std::min(other->top, target_.height);  // exclusive
            for (int y = first; y < last; ++y) std::fill(target_.row(y) + left, target_.row(y) + right + 1, value);
        } else if (other->bottom >= 0 && other->bottom < target_.height) {
            const Pixel* source = target_.row(other->bottom);
            const int first = std::max(other->bottom + 1, 0);
            const int last = std::min(line.top, target_.height);
            for (int y = first; y < last; ++y)
                std::copy(source + left, source + right + 1, target_.row(y) + left);
        }
    }
    if (rowLines_.size() != static_cast<std::size_t>(target_.height))
        rowLines_.assign(static_cast<std::size_t>(target_.height), RowLines{});
    // The lines of a unit drawn last in one pen width are what shows there:
    // a line of another width replaces the record, one of the same width adds
    // its columns.
    RowLines& record = rowLines_[static_cast<std::size_t>(row)];
    if (record.drawing != drawing_ || record.unit != line.unit || record.top != line.top ||
        record.bottom != line.bottom) {
        record = line;
        return;
    }
    record.left = std::min(record.left, line.left);
    record.right = std::max(record.right, line.right);
}

COLORREF DeviceContext::SetTextColor(COLORREF colour)
{
    return std::exchange(textColour_, colour & 0x00FFFFFFu);
}

COLORREF DeviceContext::SetBkColor(COLORREF colour)
{
    return std::exchange(bkColour_, colour & 0x00FFFFFFu);
}

// A logical font's height is scaled by the mapping's y scale; the stock font
// is measured in device pixels.
int DeviceContext::DeviceFontHeight(const Font& font) const
{
    if (font.isDeviceFont() || font.height() == 0) return font.height() != 0 ? font.height() : 16;
    const int length = std::max(1, mapping_.LengthY(font.height() < 0 ? -font.height() : font.height()));
    return font.height() < 0 ? -length : length;
}

void DeviceContext::TextOut(int x, int y, std::string_view text)
{
    WritePendingColumns();
    raster::Text(target_, font_->face(), DeviceFontHeight(*font_), mapping_.ToDevice({x, y}), text,
                 ToPixel(textColour_), ToPixel(bkColour_));
}

// Gathered lines were placed by the mapping in force when they were drawn,
// and the rows of earlier lines are no longer those of their logical units.
int DeviceContext::SetMapMode(int mode)
{
    Flush();
    return mapping_.SetMapMode(mode);
}
void DeviceContext::SetViewportOrg(int x, int y)
{
    Flush();
    mapping_.SetViewportOrg({x, y});
}
void DeviceContext::SetWindowExt(int cx, int cy)
{
    Flush();
    mapping_.SetWindowExt({cx, cy});
}
void DeviceContext::SetViewportExt(int cx, int cy)
{
    Flush();
    mapping_.SetViewportExt({cx, cy});
}

int DeviceContext::GetDeviceCaps(int index) const
{
    return index == SIZEPALETTE ? screen_.paletteSize : 0;
}

int DeviceContext::GetSystemMetrics(int index) const
{
    switch (index) {
    case SM_CXSCREEN: return screen_.width;
    case SM_CYSCREEN: return screen_.height;
    default: return 0;
    }
}

}  // namespace gdi
