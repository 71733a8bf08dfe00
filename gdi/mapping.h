// The mapping from logical to device coordinates.
#pragma once

#include "gdi/types.h"

namespace gdi {

// Mapping mode, viewport origin and the two extents, with the transform they
// make. The transform is worked out again in one place after every change.
class Mapping {
public:
    int SetMapMode(int mode);
    void SetViewportOrg(Point origin);
    void SetWindowExt(Size extent);
    void SetViewportExt(Size extent);

    int mode() const { return mode_; }
    Point viewportOrg() const { return viewportOrg_; }
    Size windowExt() const { return windowExt_; }
    Size viewportExt() const { return viewportExt_; }

    // Logical to device, rounded to the nearest pixel.
    int ToDeviceX(int x) const;
    int ToDeviceY(int y) const;
    Point ToDevice(Point p) const { return {ToDeviceX(p.x), ToDeviceY(p.y)}; }
    // A logical length along x or y as a device length, rounded, not negative.
    int LengthX(int length) const;
    int LengthY(int length) const;
    // Whether one logical row can stand more than a pixel tall, so that
    // neighbouring rows may map two or more pixel rows apart.
    bool RowTallerThanPixel() const;

private:
    void FixIsotropicViewport();

    int mode_ = MM_TEXT;
    Point viewportOrg_;
    Size windowExt_{1, 1};
    Size viewportExt_{1, 1};
};

}  // namespace gdi
