// The keyboard map in use, and the Latin letter of a physical key in it.
#include "app/platform/window_system.h"

#include "app/platform/latin_letter.h"
#include "app/platform/platform_name.h"
#include "app/platform/wayland_query.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace app {
namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};
using XkbContext = std::unique_ptr<xkb_context, Deleter<xkb_context_unref>>;
using XkbKeymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap_unref>>;


XkbKeymap KeymapInUse(xkb_context* context)
{
    if (OnX11()) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr ||
            !xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                         XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                         nullptr, nullptr))
            return nullptr;
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device == -1) return nullptr;
        return XkbKeymap(
            xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    if (OnWayland()) {
        WaylandQuery wayland;
        const std::string text = wayland.Keymap();
        if (!text.empty()) {
            return XkbKeymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
        }
    }
    // The system's default map, which the XKB_DEFAULT_* variables may name.
    return XkbKeymap(xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

}  // namespace

char LatinLetterOfPhysicalKey(unsigned keycode)
{
    if (qGuiApp == nullptr || keycode == 0) return 0;
    const XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return 0;
    const XkbKeymap keymap = KeymapInUse(context.get());
    return keymap ? LatinLetterOfKey(keymap.get(), keycode) : 0;
}

}  // namespace app
