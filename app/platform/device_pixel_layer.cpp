#include "app/platform/device_pixel_layer.h"

#include "app/platform/kept_wayland.h"
#include "app/platform/output_scale.h"
#include "app/platform/platform_name.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace app {
namespace {

const WaylandOutput* OutputShowing(const QWindow& window)
{
    KeptWayland* kept = KeptWayland::Get();
    const QScreen* screen = window.screen();
    if (kept == nullptr || screen == nullptr) return nullptr;
    return kept->query().OutputNamed(screen->name().toStdString());
}

}  // namespace

std::unique_ptr<DevicePixelLayer> DevicePixelLayer::Over(QWindow& window, std::function<void()> wake)
{
    if (!OnWayland()) return nullptr;
    KeptWayland* kept = KeptWayland::Get();
    if (kept == nullptr || !kept->query().offersViewporter()) return nullptr;
    // Where Qt's own pixels are the output's, they are exact already.
    const WaylandOutput* output = OutputShowing(window);
    const QScreen* screen = window.screen();
    if (output == nullptr || screen == nullptr || !Across(*output).known() || !Down(*output).known())
        return nullptr;
    const QSize qtPixels = screen->geometry().size() * screen->devicePixelRatio();
    if (qtPixels == QSize(output->deviceWidth(), output->deviceHeight())) return nullptr;

    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
    if (display == nullptr || parent == nullptr) return nullptr;
    return std::unique_ptr<DevicePixelLayer>(
        new DevicePixelLayer(window, std::make_unique<LayerSurface>(display, parent, std::move(wake))));
}

DevicePixelLayer::DevicePixelLayer(QWindow& window, std::unique_ptr<LayerSurface> surface)
    : window_(&window), surface_(std::move(surface))
{
}

DevicePixelLayer::~DevicePixelLayer() = default;

const WaylandOutput* DevicePixelLayer::Output() const
{
    return window_ != nullptr ? OutputShowing(*window_) : nullptr;
}

void DevicePixelLayer::SetArea(QRect area)
{
    surface_->SetPosition(area.x(), area.y());
    area_ = area;
}

QSize DevicePixelLayer::AreaDevicePixels() const
{
    // The compositor's own scale for the surface, where it names one.
    if (const int scale = surface_->preferred120(); scale > 0) {
        const AxisScale preferred{scale, 120};
        return {DeviceLength(0, area_.width(), preferred), DeviceLength(0, area_.height(), preferred)};
    }
    const WaylandOutput* output = Output();
    if (output == nullptr) return {};
    const DevicePixels pixels = AreaOnOutput(*output, area_.x(), area_.y(), area_.width(), area_.height());
    return {pixels.width, pixels.height};
}

QSize DevicePixelLayer::OutputDevicePixels() const
{
    if (const WaylandOutput* output = Output(); output != nullptr && output->deviceWidth() > 0)
        return {output->deviceWidth(), output->deviceHeight()};
    const QScreen* screen = window_ != nullptr ? window_->screen() : nullptr;
    const int scale = surface_->preferred120();
    if (screen == nullptr || scale <= 0) return {};
    const AxisScale preferred{scale, 120};
    return {DeviceLength(0, screen->geometry().width(), preferred),
            DeviceLength(0, screen->geometry().height(), preferred)};
}

DevicePixelLayer::Result DevicePixelLayer::Show(std::uint64_t picture,
                                                const std::function<void(gdi::PixelBuffer, bool)>& draw)
{
    const QSize device = AreaDevicePixels();
    LayerSurface::Picture shown;
    shown.deviceWidth = device.width();
    shown.deviceHeight = device.height();
    shown.logicalWidth = area_.width();
    shown.logicalHeight = area_.height();
    shown.number = picture;
    return surface_->Show(shown, draw);
}

}  // namespace app
