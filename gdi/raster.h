// Pixel-level drawing in device coordinates: spans, lines and figure outlines,
// every one clipped to the buffer before anything is written.
#pragma once

#include "gdi/pixel_buffer.h"
#include "gdi/types.h"

namespace gdi::raster {

// Fills [x0, x1) × [y0, y1), clipped.
void FillRect(const PixelBuffer& buffer, int x0, int y0, int x1, int y1, Pixel value);

// The pixels a pen of `width` device pixels covers around one pixel of a
// path: a disc of that diameter, centred on the pixel for odd widths and on
// its top-left corner for even ones, so an 8-pixel pen reaches 4 pixels to
// one side and 3 to the other.
class PenTip {
public:
    explicit PenTip(int width);
    int width() const { return width_; }
    int first() const { return -(width_ / 2); }  // offset of the first row and column
    // The columns the tip covers in its row `dy` (first() ≤ dy < first() + width()).
    int left(int dy) const { return left_[dy - first()]; }
    int right(int dy) const { return right_[dy - first()]; }
    // The rows where the tip is widest, [widestFirst(), widestLast()]. The
    // rows nearer its top and bottom are nested inside them, each narrower or
    // as wide as the row nearer the centre.
    int widestFirst() const { return widestFirst_; }
    int widestLast() const { return widestLast_; }

private:
    int width_;
    int widestFirst_;
    int widestLast_;
    int left_[64];
    int right_[64];
};

// The widest pen tip the layer draws; a wider pen is drawn this wide.
inline constexpr int kMaxPenWidth = 64;

// A line from a to b in a pen of `width` pixels. A 1-pixel line leaves out
// b; a wider one is the pen tip swept from a to b, both ends included.
void Line(const PixelBuffer& buffer, Point a, Point b, int width, Pixel value);
void Line(const PixelBuffer& buffer, Point a, Point b, const PenTip& tip, Pixel value);

// A vertical line in column x over the path rows [y0, y1] (y0 ≤ y1, both
// included) in a pen of `tip`'s width gives the same pixels as the tip swept
// down it: a body, every row of which the tip covers at its widest, and a
// cap of narrower rows above and below the body.
struct Box {
    int x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
};
Box VerticalBody(const PenTip& tip, int x, int y0, int y1);
void VerticalCaps(const PixelBuffer& buffer, const PenTip& tip, int x, int y0, int y1, Pixel value);

// The figures of Rectangle and Ellipse, over the device box [x0, x1) × [y0, y1)
// (already normalised): the inside filled with `fill`, then the outline in a
// pen of `width` pixels. Frame::Inside keeps a wide outline inside the box.
enum class Frame { Centred, Inside };
void Rectangle(const PixelBuffer& buffer, int x0, int y0, int x1, int y1, int width, Frame frame,
               Pixel outline, Pixel fill);
void Ellipse(const PixelBuffer& buffer, int x0, int y0, int x1, int y1, int width, Frame frame,
             Pixel outline, Pixel fill);

}  // namespace gdi::raster
