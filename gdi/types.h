// Basic values of the device-context layer: colours, points, constants.
#pragma once

#include <cstdint>

namespace gdi {

// A colour value in the layout 0x00BBGGRR.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// A pixel of the target buffer: 0xFFRRGGBB.
using Pixel = std::uint32_t;

constexpr Pixel ToPixel(COLORREF c)
{
    return 0xFF000000u | (static_cast<Pixel>(GetRValue(c)) << 16) |
           (static_cast<Pixel>(GetGValue(c)) << 8) | static_cast<Pixel>(GetBValue(c));
}

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Pen styles.
enum : int { PS_SOLID = 0, PS_INSIDEFRAME = 6 };

// Mapping modes.
enum : int { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

// GetDeviceCaps index.
enum : int { SIZEPALETTE = 104 };

// GetSystemMetrics indices.
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };

// Font weights and families used by CreateFontA callers.
enum : int { FW_NORMAL = 400, FW_BOLD = 700 };
enum : int { ANSI_CHARSET = 0 };
enum : int { DEFAULT_PITCH = 0, FF_SWISS = 0x20 };

}  // namespace gdi
