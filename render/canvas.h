// Mapping the logical canvas onto a window or an image.
#pragma once

#include "gdi/device_context.h"

namespace render {

// The canvas runs from 0 to 3199 across and 0 to 2399 down; both windows map
// it with this window extent.
inline constexpr int kCanvasRight = 3199;
inline constexpr int kCanvasBottom = 2399;

enum class CanvasFit {
    Stretch,     // anisotropic: fills the whole area (the full-screen window)
    KeepAspect,  // isotropic: 4:3 at the top-left corner (the pattern view)
};

// Sets the mapping of `dc` so that the canvas covers a client area of
// width × height device pixels.
void MapCanvas(gdi::DeviceContext& dc, int width, int height, CanvasFit fit);

}  // namespace render
