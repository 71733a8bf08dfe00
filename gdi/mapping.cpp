#include "gdi/mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace gdi {
namespace {

// Device coordinates are kept within this range, so that any later sum or
// difference of two of them still fits an int. Everything this far out is
// clipped away anyway.
constexpr std::int64_t kDeviceLimit = std::int64_t{1} << 29;

// n / d rounded to the nearest integer, halves upwards; d is not 0.
std::int64_t DivideRounded(std::int64_t n, std::int64_t d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    std::int64_t twice = 2 * n + d;
    std::int64_t q = twice / (2 * d);
    if (twice % (2 * d) != 0 && twice < 0) --q;  // floor, not truncation
    return q;
}

int Scale(int value, int from, int to)
{
    std::int64_t v = DivideRounded(std::int64_t{value} * to, from);
    return static_cast<int>(std::clamp(v, -kDeviceLimit, kDeviceLimit));
}

}  // namespace

int Mapping::SetMapMode(int mode)
{
    int old = mode_;
    if (mode == MM_TEXT || mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        mode_ = mode;
        if (mode_ == MM_TEXT) {
            windowExt_ = {1, 1};
            viewportExt_ = {1, 1};
        }
        FixIsotropicViewport();
    }
    return old;
}

void Mapping::SetViewportOrg(Point origin)
{
    viewportOrg_ = origin;
}

// In MM_TEXT the extents are fixed; a zero extent is refused, as it would
// make the transform meaningless.
void Mapping::SetWindowExt(Size extent)
{
    if (mode_ == MM_TEXT || extent.cx == 0 || extent.cy == 0) return;
    windowExt_ = extent;
    FixIsotropicViewport();
}

void Mapping::SetViewportExt(Size extent)
{
    if (mode_ == MM_TEXT || extent.cx == 0 || extent.cy == 0) return;
    viewportExt_ = extent;
    FixIsotropicViewport();
}

// Isotropic mode keeps one unit as long in x as in y: the viewport extent
// that would stretch more is shrunk to the other's scale.
void Mapping::FixIsotropicViewport()
{
    if (mode_ != MM_ISOTROPIC) return;
    double xdim = std::fabs(static_cast<double>(viewportExt_.cx) / windowExt_.cx);
    double ydim = std::fabs(static_cast<double>(viewportExt_.cy) / windowExt_.cy);
    if (xdim > ydim) {
        int cx = static_cast<int>(std::floor(viewportExt_.cx * ydim / xdim + 0.5));
        viewportExt_.cx = cx != 0 ? cx : (viewportExt_.cx >= 0 ? 1 : -1);
    } else if (ydim > xdim) {
        int cy = static_cast<int>(std::floor(viewportExt_.cy * xdim / ydim + 0.5));
        viewportExt_.cy = cy != 0 ? cy : (viewportExt_.cy >= 0 ? 1 : -1);
    }
}

int Mapping::ToDeviceX(int x) const
{
    std::int64_t v = std::int64_t{Scale(x, windowExt_.cx, viewportExt_.cx)} + viewportOrg_.x;
    return static_cast<int>(std::clamp(v, -kDeviceLimit, kDeviceLimit));
}

bool Mapping::RowTallerThanPixel() const
{
    return std::llabs(viewportExt_.cy) > std::llabs(windowExt_.cy);
}

int Mapping::ToDeviceY(int y) const
{
    std::int64_t v = std::int64_t{Scale(y, windowExt_.cy, viewportExt_.cy)} + viewportOrg_.y;
    return static_cast<int>(std::clamp(v, -kDeviceLimit, kDeviceLimit));
}

int Mapping::LengthX(int length) const
{
    return std::abs(Scale(length, windowExt_.cx, viewportExt_.cx));
}

int Mapping::LengthY(int length) const
{
    return std::abs(Scale(length, windowExt_.cy, viewportExt_.cy));
}

}  // namespace gdi
