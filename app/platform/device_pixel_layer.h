// Exact pixels on a Wayland output whose scale is a fraction.
//
// Qt 6.4 draws a window at the output's next whole scale and the compositor
// shrinks the picture, so every pixel is resampled. This layer puts a
// surface of our own over part of a Qt window (layer_surface.h), on Qt's
// own connection, showing a buffer of the area's size in the output's
// device pixels at the area's logical size, so the compositor shows it 1:1.
//
// The area's device size comes from the output's own mode and logical size,
// exactly, per axis, with no rounded scale between: an area the size of
// the output is the mode's size, whatever scale the compositor names. Only
// where the output's logical size is not known does the compositor's
// preferred scale for the surface (wp_fractional_scale_v1, in 120ths)
// give it (output_scale.h says why).
//
// Nothing here waits for the compositor: the outputs come from the one
// owner of the compositor's state (kept_wayland.h), and pictures go out as
// the compositor is ready for them.
#pragma once

#include "app/platform/layer_surface.h"

#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWindow;

namespace app {

struct WaylandOutput;

class DevicePixelLayer {
public:
    // A layer over `window`, which must be shown. Null where the window's own
    // pixels reach the screen 1:1 already (X11, an integer scale, Qt's
    // offscreen platform) and where the compositor offers no viewporter.
    // `wake` is called when a picture that had to wait can be shown now, or
    // is due again (a new scale): the caller shows its picture again then.
    static std::unique_ptr<DevicePixelLayer> Over(QWindow& window, std::function<void()> wake);
    // Whether `window` needs a layer now.
    static bool Needed(const QWindow& window);

    // What that and the layer's sizes are decided from: the window's screen,
    // its scale, and that output's mode and logical size. A window decides
    // again whenever they change: a new scale on the same monitor too.
    struct Grounds {
        std::string screen;
        double ratio = 0;
        int screenWidth = 0, screenHeight = 0;
        int deviceWidth = 0, deviceHeight = 0;
        int logicalWidth = 0, logicalHeight = 0;
        friend bool operator==(const Grounds&, const Grounds&) = default;
    };
    static Grounds GroundsOf(const QWindow& window);
    ~DevicePixelLayer();
    DevicePixelLayer(const DevicePixelLayer&) = delete;
    DevicePixelLayer& operator=(const DevicePixelLayer&) = delete;

    // The part of the window the layer covers, in the window's logical
    // coordinates (its content, without any decoration).
    void SetArea(QRect area);
    QRect area() const { return area_; }

    // The area's size in the output's device pixels.
    QSize AreaDevicePixels() const;
    // The output showing the window, in its device pixels: its mode.
    QSize OutputDevicePixels() const;

    using Result = LayerSurface::Result;
    // Shows the picture numbered `picture` over the area (a number the
    // caller gives each different picture). `draw` fills the buffer unless
    // its second argument says the buffer holds those pixels already.
    Result Show(std::uint64_t picture, const std::function<void(gdi::PixelBuffer, bool holds)>& draw);
    // While a picture waits for Qt's next commit of the window: the window
    // repaints to bring it.
    bool awaitingWindow() const { return surface_->awaitingParent(); }

    // Buffers made and not yet destroyed; pictures handed to the compositor.
    int bufferCount() const { return surface_->bufferCount(); }
    int commits() const { return surface_->commits(); }
    // Frames the compositor has shown; whether nothing is on its way to it.
    int framesShown() const { return surface_->framesShown(); }
    bool idle() const { return surface_->idle(); }

private:
    DevicePixelLayer(QWindow& window, std::unique_ptr<LayerSurface> surface);
    const WaylandOutput* Output() const;

    QPointer<QWindow> window_;
    std::unique_ptr<LayerSurface> surface_;
    QRect area_;
};

}  // namespace app
