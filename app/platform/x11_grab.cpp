// The X11 route of the exactness check: the root window's pixels under the
// monitor, read from the X server with GetImage. On Xwayland the X server's
// pixels are not what the compositor shows (it scales X windows on a scaled
// desktop), so the route serves only a real X server.
#include "app/platform/platform_name.h"
#include "app/platform/screen_grab.h"

#include <QGuiApplication>
#include <QScreen>
#include <qpa/qplatformscreen.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace app {
namespace {

// Rows read with one request: a few megabytes at most, well below any
// server's limit on a reply.
constexpr int kRowsARequest = 256;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

bool HasExtension(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply != nullptr && reply->present != 0;
}

// The root visual's masks, when it is 24-bit true colour in 32-bit pixels:
// the layout GetImage gives and the program draws.
bool RootIsXrgb(const xcb_setup_t* setup, const xcb_screen_t* root)
{
    if (root->root_depth != 24 && root->root_depth != 32) return false;
    bool thirtyTwoBits = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
        if (f.data->depth == root->root_depth) thirtyTwoBits = f.data->bits_per_pixel == 32;
    }
    if (!thirtyTwoBits) return false;
    for (auto d = xcb_screen_allowed_depths_iterator(root); d.rem > 0; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != root->root_visual) continue;
            return v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u &&
                   v.data->blue_mask == 0xFFu;
        }
    }
    return false;
}

class X11Route : public GrabRoute {
public:
    X11Route(xcb_connection_t* connection, xcb_window_t root, bool swapBytes, QRect monitor)
        : connection_(connection), root_(root), swapBytes_(swapBytes), monitor_(monitor)
    {
    }

    std::string Desktop() const override { return "X11"; }

    QPoint WindowOrigin(const QRect& window) const override { return window.topLeft() - monitor_.topLeft(); }

    void Grab(std::function<void(ScreenGrab)> done) override
    {
        ScreenGrab grab;
        grab.picture = gdi::Image(monitor_.width(), monitor_.height());
        const gdi::PixelBuffer target = grab.picture.buffer();
        for (int top = 0; top < monitor_.height(); top += kRowsARequest) {
            const int rows = std::min(kRowsARequest, monitor_.height() - top);
            xcb_generic_error_t* error = nullptr;
            const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
                connection_,
                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                              static_cast<std::int16_t>(monitor_.x()),
                              static_cast<std::int16_t>(monitor_.y() + top),
                              static_cast<std::uint16_t>(monitor_.width()), static_cast<std::uint16_t>(rows),
                              ~0u),
                &error));
            const std::size_t wanted = static_cast<std::size_t>(monitor_.width()) * rows * 4;
            if (reply == nullptr || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < wanted) {
                std::free(error);
                grab.picture = {};
                grab.why = "the X server gave no picture of the monitor";
                done(std::move(grab));
                return;
            }
            const std::uint8_t* data = xcb_get_image_data(reply.get());
            for (int y = 0; y < rows; ++y) {
                gdi::Pixel* row = target.row(top + y);
                std::memcpy(row, data + static_cast<std::size_t>(y) * monitor_.width() * 4,
                            static_cast<std::size_t>(monitor_.width()) * 4);
                if (swapBytes_) {
                    for (int x = 0; x < monitor_.width(); ++x) row[x] = __builtin_bswap32(row[x]);
                }
            }
        }
        grab.status = ScreenGrab::Status::Grabbed;
        done(std::move(grab));
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    bool swapBytes_;
    QRect monitor_;
};

}  // namespace

std::unique_ptr<GrabRoute> X11GrabRoute(QScreen& screen, std::string& why)
{
    if (!OnX11()) {
        why = "the program does not show on X11";
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || screen.handle() == nullptr) {
        why = "no X connection";
        return nullptr;
    }
    // Xwayland 23.1 and later announce themselves with an extension; before
    // that, only their monitors' names tell.
    if (HasExtension(connection, "XWAYLAND") || screen.name().startsWith(QLatin1String("XWAYLAND"))) {
        why = "Xwayland: its pixels are not what the Wayland compositor shows";
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_t* root = xcb_setup_roots_iterator(setup).data;
    if (root == nullptr || !RootIsXrgb(setup, root)) {
        why = "the screen is not 24-bit colour";
        return nullptr;
    }
    // The monitor in the root window's pixels: Qt's native geometry on X11.
    const QRect monitor = screen.handle()->geometry();
    if (monitor.isEmpty()) {
        why = "the monitor has no size";
        return nullptr;
    }
    const bool littleEndianHost = std::endian::native == std::endian::little;
    const bool swapBytes = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndianHost;
    return std::make_unique<X11Route>(connection, root->root, swapBytes, monitor);
}

}  // namespace app
