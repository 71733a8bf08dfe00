// Exact pixels on a Wayland output whose scale is a fraction.
//
// Qt 6.4 draws a window at the output's next whole scale and the compositor
// shrinks the picture, so every pixel is resampled. This layer puts a
// surface of our own over part of a Qt window: a desynchronised subsurface
// of the window's wl_surface, on Qt's own connection but with an event queue
// of its own. It shows a buffer of the area's size in the output's device
// pixels through wp_viewporter, with the viewport's destination the area's
// logical size and buffer scale 1, so the compositor shows it 1:1. Its input
// region is empty: keys, clicks and the pointer stay with Qt's window.
//
// The scale is the compositor's preferred scale for the subsurface
// (wp_fractional_scale_v1, in 120ths) where it offers one, else the
// output's mode over its xdg_output logical size.
#pragma once

#include "gdi/pixel_buffer.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>

class QWindow;

namespace app {

class DevicePixelLayer {
public:
    // A layer over `window`, which must be shown. Null where the window's own
    // pixels reach the screen 1:1 already (X11, an integer scale, Qt's
    // offscreen platform) and where the compositor offers no viewporter.
    static std::unique_ptr<DevicePixelLayer> Over(QWindow& window);
    ~DevicePixelLayer();
    DevicePixelLayer(const DevicePixelLayer&) = delete;
    DevicePixelLayer& operator=(const DevicePixelLayer&) = delete;

    // The part of the window the layer covers, in the window's logical
    // coordinates (its content, without any decoration).
    void SetArea(QRect area);
    QRect area() const { return area_; }

    // The area's size in the output's device pixels at the current scale.
    QSize DeviceSize();
    // The scale in 120ths: the compositor's preferred scale, or the output's.
    int scale120() const;
    // The size of the monitor showing the window, in its device pixels.
    QSize ScreenDeviceSize();

    // A buffer of DeviceSize() to draw the next frame into, free of the
    // compositor. Its pixels are those of `picture` (a number the caller
    // gives each different picture) when `*holds` comes back true: the
    // buffer held it already, or another buffer did and it was copied.
    // Otherwise the caller draws them. An empty buffer when there is none:
    // then waiting() says whether the compositor still holds every buffer
    // (try again shortly) or none can be made at this size.
    gdi::PixelBuffer BeginFrame(std::uint64_t picture, bool* holds);
    bool waiting() const { return waiting_; }
    // Shows the buffer of the last BeginFrame, which now holds `picture`.
    // True when the compositor has since named another scale: the caller
    // paints again.
    bool EndFrame();

    // Buffers made and not yet destroyed.
    int bufferCount() const;

    struct Connection;  // what the layer holds of the compositor

private:
    DevicePixelLayer(QWindow& window, std::unique_ptr<Connection> connection);
    void Dispatch();

    QWindow* window_;
    std::unique_ptr<Connection> wl_;
    QRect area_;
    bool waiting_ = false;
};

}  // namespace app
