#include "render/canvas.h"

namespace render {

void MapCanvas(gdi::DeviceContext& dc, int width, int height, CanvasFit fit)
{
    dc.SetMapMode(fit == CanvasFit::KeepAspect ? gdi::MM_ISOTROPIC : gdi::MM_ANISOTROPIC);
    dc.SetViewportOrg(0, 0);
    dc.SetWindowExt(kCanvasRight, kCanvasBottom);  // before the viewport extent
    dc.SetViewportExt(width, height);
}

}  // namespace render
