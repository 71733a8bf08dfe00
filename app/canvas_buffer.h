// The pixels a window shows: one buffer of the window's size in device
// pixels, drawn by the renderer and handed to Qt 1:1.
#pragma once

#include "gdi/device_context.h"
#include "gdi/pixel_buffer.h"
#include "render/canvas.h"

#include <QImage>
#include <QSize>

namespace app {

class CanvasBuffer {
public:
    // Fills a buffer of `deviceSize` with `background`. The buffer is made
    // anew only when the size differs from the last one.
    void Prepare(QSize deviceSize, gdi::Pixel background);
    // Draws into pixels someone else owns instead (the window's own backing
    // store), first filled with `background`; no buffer of its own is made.
    void PrepareBorrowed(gdi::PixelBuffer target, gdi::Pixel background);
    // Draws the current pattern of render::Settings() over the buffer.
    void Draw(render::CanvasFit fit, gdi::ScreenMetrics screen);
    // Both, in this order.
    void Render(QSize deviceSize, render::CanvasFit fit, gdi::Pixel background,
                gdi::ScreenMetrics screen)
    {
        Prepare(deviceSize, background);
        Draw(fit, screen);
    }

    // The last picture, sharing the pixels drawn (valid until the next
    // Render), marked with `devicePixelRatio` so that a painter on a widget
    // of that ratio draws it 1:1.
    QImage Picture(qreal devicePixelRatio) const;

    // The pixels drawn last, own or borrowed.
    QSize size() const { return {target_.width, target_.height}; }
    const gdi::Pixel* pixels() const { return target_.pixels; }
    int stride() const { return target_.stride; }
    bool borrowed() const { return target_.pixels != nullptr && target_.pixels != image_.data(); }
    // How many buffers of its own were made so far.
    int allocations() const { return allocations_; }

private:
    gdi::Image image_;
    gdi::PixelBuffer target_;
    int allocations_ = 0;
};

}  // namespace app
