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

DevicePixelLayer::Grounds DevicePixelLayer::GroundsOf(const QWindow& window)
{
    Grounds grounds;
    const QScreen* screen = window.screen();
    if (screen == nullptr) return grounds;
    grounds.screen = screen->name().toStdString();
    grounds.ratio = window.devicePixelRatio();
    grounds.screenWidth = screen->geometry().width();
    grounds.screenHeight = screen->geometry().height();
    if (const WaylandOutput* output = OutputShowing(window)) {
        grounds.deviceWidth = output->deviceWidth();
        grounds.deviceHeight = output->deviceHeight();
        grounds.logicalWidth = output->logicalWidth;
        grounds.logicalHeight = output->logicalHeight;
    }
    return grounds;
}

bool DevicePixelLayer::Needed(const QWindow& window)
{
    if (!OnWayland()) return false;
    KeptWayland* kept = KeptWayland::Get();
    if (kept == nullptr || !kept->query().offersViewporter()) return false;
    // Where Qt's own pixels are the output's, they are exact already.
    const WaylandOutput* output = OutputShowing(window);
    const QScreen* screen = window.screen();
    if (output == nullptr || screen == nullptr || output->deviceWidth() <= 0) return false;
    // Without the output's logical size, the compositor's own scale for the
    // surface gives the sizes.
    if ((!Across(*output).known() || !Down(*output).known()) && !kept->query().offersFractionalScale())
        return false;
    // Qt 6.4 draws at the output's whole-number scale; Qt 6.5 and later at
    // the compositor's scale for the window, in 120ths. Where that makes the
    // output's own pixels, Qt's are exact already.
    const qreal ratio = window.devicePixelRatio();
    const QSize qtPixels(qRound(screen->geometry().width() * ratio), qRound(screen->geometry().height() * ratio));
    return qtPixels != QSize(output->deviceWidth(), output->deviceHeight());
}

std::unique_ptr<DevicePixelLayer> DevicePixelLayer::Over(QWindow& window, std::function<void()> wake)
{
    if (!Needed(window)) return nullptr;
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
    const DevicePixels pixels =
        app::AreaDevicePixels(Output(), surface_->preferred120(), area_.x(), area_.y(), area_.width(), area_.height());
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
