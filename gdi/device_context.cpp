#include "gdi/device_context.h"

#include "gdi/raster.h"
#include "gdi/text.h"

#include <algorithm>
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
    Flush();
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
    const Point a = mapping_.ToDevice(position_);
    const Point b = mapping_.ToDevice({x, y});
    const int width = DevicePenWidth();
    position_ = {x, y};
    if (width == 1 && a.x == b.x && a.y != b.y) {
        // The end point is left out: rows [a, b) downwards, (b, a] upwards.
        if (a.y < b.y) AddColumn(a.x, x, a.y, b.y, ToPixel(pen_->colour()));
        else AddColumn(a.x, x, b.y + 1, a.y + 1, ToPixel(pen_->colour()));
        return;
    }
    Flush();
    raster::Line(target_, a, b, width, ToPixel(pen_->colour()));
}

void DeviceContext::AddColumn(int x, int unit, int top, int bottom, Pixel value)
{
    top = std::max(top, 0);
    bottom = std::min(bottom, target_.height);
    if (x < 0 || x >= target_.width || top >= bottom) return;
    if (!pending_.empty() && (top != pending_.top || bottom != pending_.bottom)) Flush();
    if (pending_.row.empty()) {
        pending_.row.resize(static_cast<std::size_t>(target_.width));
        pending_.covered.resize(static_cast<std::size_t>(target_.width));
        pending_.unit.resize(static_cast<std::size_t>(target_.width));
    }
    if (pending_.empty()) {
        pending_.top = top;
        pending_.bottom = bottom;
        pending_.left = pending_.right = x;
    }
    pending_.row[x] = value;
    pending_.covered[x] = 1;
    pending_.unit[x] = unit;
    pending_.left = std::min(pending_.left, x);
    pending_.right = std::max(pending_.right, x);
}

// Where one logical unit is more than a pixel wide, the columns of units x
// and x + 1 can lie two or more pixels apart. A line drawn in each of two
// neighbouring units then covers the pixels between them too, so a ramp of
// lines one unit apart has no gaps on a screen wider than the canvas. A lone
// line stays one pixel wide.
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

void DeviceContext::Flush()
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
    Flush();
    raster::Text(target_, font_->face(), DeviceFontHeight(*font_), mapping_.ToDevice({x, y}), text,
                 ToPixel(textColour_), ToPixel(bkColour_));
}

// Gathered lines were placed by the mapping in force when they were drawn.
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
