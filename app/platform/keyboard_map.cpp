// The keyboard map in use, and the Latin letter of a physical key in it.
//
// The map is compiled once and kept with the application. It is fetched
// again only once the layout has changed: on X11 when the server reports a
// new keyboard or a new map (the xkb events Qt asks the server for, seen
// here before Qt handles them); on Wayland when the compositor has sent a
// new map (kept_wayland.h), which a key asks to have handled first.
#include "app/platform/keyboard_map.h"

#include "app/platform/latin_letter.h"
#include "app/platform/window_system.h"
#include "app/platform/platform_name.h"
#include "app/platform/kept_wayland.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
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

// The xkb event types that mean a new map (xcb/xkb.h's
// XCB_XKB_NEW_KEYBOARD_NOTIFY and XCB_XKB_MAP_NOTIFY).
constexpr uint8_t kNewKeyboardNotify = 0;
constexpr uint8_t kMapNotify = 1;

class KeptKeymap : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit KeptKeymap(QCoreApplication* application) : QObject(application)
    {
        if (OnX11()) {
            const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            x11_ = x11 != nullptr ? x11->connection() : nullptr;
            uint8_t firstEvent = 0;
            if (x11_ != nullptr &&
                xkb_x11_setup_xkb_extension(x11_, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                            XKB_X11_MIN_MINOR_XKB_VERSION,
                                            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                            &firstEvent, nullptr)) {
                xkbEvent_ = firstEvent;
                application->installNativeEventFilter(this);
            } else {
                x11_ = nullptr;
            }
        } else if (OnWayland()) {
            // The one owner of the compositor's state.
            wayland_ = KeptWayland::Get();
            if (wayland_ != nullptr) connect(wayland_, &KeptWayland::keymapChanged, this, [this] { stale_ = true; });
        }
    }

    ~KeptKeymap() override
    {
        // Deleted as a child of the application, once QCoreApplication::instance()
        // is null: the application's filters go with it then.
        if (xkbEvent_ >= 0 && QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    // The one kept with the application, made at its first use.
    static KeptKeymap& Of(QCoreApplication* application)
    {
        auto* kept = application->findChild<KeptKeymap*>(QString(), Qt::FindDirectChildrenOnly);
        return kept != nullptr ? *kept : *new KeptKeymap(application);
    }

    // The map in use now; null where there is none.
    xkb_keymap* Current()
    {
        // What came just before the key, a new map or news of the outputs,
        // is handled first, and everyone told.
        if (wayland_ != nullptr) wayland_->Dispatch();
        if (stale_) {
            if (!context_) context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
            keymap_ = context_ ? Fetch() : nullptr;
            stale_ = false;
        }
        return keymap_.get();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // An xkb event's own type is its second byte.
        if ((event->response_type & 0x7F) == xkbEvent_ &&
            (event->pad0 == kNewKeyboardNotify || event->pad0 == kMapNotify))
            stale_ = true;
        return false;  // Qt goes on to handle it too
    }

private:
    XkbKeymap Fetch()
    {
        if (x11_ != nullptr) {
            const int32_t device = xkb_x11_get_core_keyboard_device_id(x11_);
            if (device == -1) return nullptr;
            return XkbKeymap(xkb_x11_keymap_new_from_device(context_.get(), x11_, device,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
        }
        if (wayland_) {
            const std::string& text = wayland_->query().Keymap();
            if (!text.empty()) {
                return XkbKeymap(xkb_keymap_new_from_string(context_.get(), text.c_str(),
                                                            XKB_KEYMAP_FORMAT_TEXT_V1,
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
            }
        }
        // The system's default map, which the XKB_DEFAULT_* variables may name.
        return XkbKeymap(xkb_keymap_new_from_names(context_.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }

    xcb_connection_t* x11_ = nullptr;
    int xkbEvent_ = -1;
    KeptWayland* wayland_ = nullptr;
    XkbContext context_;
    XkbKeymap keymap_;
    bool stale_ = true;
};

}  // namespace

xkb_keymap* KeyboardMapInUse()
{
    return qGuiApp != nullptr ? KeptKeymap::Of(qGuiApp).Current() : nullptr;
}

char LatinLetterOfPhysicalKey(unsigned keycode)
{
    if (keycode == 0) return 0;
    xkb_keymap* keymap = KeyboardMapInUse();
    return keymap != nullptr ? LatinLetterOfKey(keymap, keycode) : 0;
}

}  // namespace app

#include "keyboard_map.moc"
