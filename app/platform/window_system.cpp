#include "app/platform/window_system.h"

#include "app/platform/latin_letter.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtMath>

#include <X11/XKBlib.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace app {
namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string WaylandDisplayName()
{
    const std::string name = Env("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : name;
}

bool WaylandReachable()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    wl_display_disconnect(display);
    return true;
}

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }
bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const { Free(p); }
};
using XkbContext = std::unique_ptr<xkb_context, Deleter<xkb_context_unref>>;
using XkbKeymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap_unref>>;

// --- A short Wayland connection of our own --------------------------------------
// Qt 6.4 shares neither the compositor's keyboard map nor the outputs'
// device sizes, so a second connection asks for them.

struct WaylandOutput {
    wl_output* proxy = nullptr;
    int x = 0, y = 0;
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int modeWidth = 0, modeHeight = 0;
    int scale = 1;
};

class WaylandQuery {
public:
    WaylandQuery();
    ~WaylandQuery();
    WaylandQuery(const WaylandQuery&) = delete;
    WaylandQuery& operator=(const WaylandQuery&) = delete;

    bool connected() const { return display_ != nullptr; }
    // The keyboard map of the first seat; empty without a keyboard.
    std::string Keymap();
    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static void Capabilities(void* data, wl_seat*, uint32_t capabilities);
    static void SeatName(void*, wl_seat*, const char*) {}
    static void KeymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
    static void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                         const char*, const char*, int32_t transform);
    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t);
    static void OutputDone(void*, wl_output*) {}
    static void Scale(void* data, wl_output*, int32_t factor);
    static void OutputName(void*, wl_output*, const char*) {}
    static void Description(void*, wl_output*, const char*) {}

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_seat_listener kSeat{Capabilities, SeatName};
    static constexpr wl_keyboard_listener kKeyboard{KeymapEvent, Enter, Leave, Key, Modifiers,
                                                    RepeatInfo};
    static constexpr wl_output_listener kOutput{Geometry, Mode, OutputDone, Scale, OutputName,
                                                Description};

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    bool hasKeyboard_ = false;
    std::string keymap_;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

WaylandQuery::WaylandQuery()
{
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    wl_display_roundtrip(display_);  // the globals
    wl_display_roundtrip(display_);  // the seat's capabilities, the outputs' modes
}

WaylandQuery::~WaylandQuery()
{
    if (display_ == nullptr) return;
    for (const auto& output : outputs_) wl_output_destroy(output->proxy);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandQuery::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version)
{
    auto* self = static_cast<WaylandQuery*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(self->seat_, &kSeat, self);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= 2) {
        auto output = std::make_unique<WaylandOutput>();
        output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output->proxy, &kOutput, output.get());
        self->outputs_.push_back(std::move(output));
    }
}

void WaylandQuery::Capabilities(void* data, wl_seat*, uint32_t capabilities)
{
    static_cast<WaylandQuery*>(data)->hasKeyboard_ = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

void WaylandQuery::KeymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    auto* self = static_cast<WaylandQuery*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            // The text ends with a NUL byte, which is not part of it.
            self->keymap_.assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
            munmap(map, size);
        }
    }
    close(fd);
}

std::string WaylandQuery::Keymap()
{
    if (display_ == nullptr || seat_ == nullptr || !hasKeyboard_) return {};
    wl_keyboard* keyboard = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard, &kKeyboard, this);
    wl_display_roundtrip(display_);
    wl_keyboard_destroy(keyboard);
    return keymap_;
}

void WaylandQuery::Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                            const char*, const char*, int32_t transform)
{
    auto* output = static_cast<WaylandOutput*>(data);
    output->x = x;
    output->y = y;
    output->transform = transform;
}

void WaylandQuery::Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<WaylandOutput*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
}

void WaylandQuery::Scale(void* data, wl_output*, int32_t factor)
{
    static_cast<WaylandOutput*>(data)->scale = factor;
}

// --- Keyboard maps ------------------------------------------------------------------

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

bool IndicatorOn(Display* display, const char* name)
{
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on != False;
}

}  // namespace

// --- Before Qt starts -------------------------------------------------------------

bool DisplayChoice::Choose(int argc, char** argv)
{
    std::string platform = Env("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
    const std::string x11Display = Env("DISPLAY");
    if (!platform.empty()) {
        if (StartsWith(platform, "xcb")) return ReachX11(x11Display.c_str(), false);
        if (StartsWith(platform, "wayland") && !WaylandReachable()) {
            std::fprintf(stderr, "quelvarin: cannot reach the Wayland display \"%s\".\n",
                         WaylandDisplayName().c_str());
            return false;
        }
        return true;  // the offscreen platform and others are Qt's business
    }
    const bool waylandSession = !Env("WAYLAND_DISPLAY").empty() || Env("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession && WaylandReachable()) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return true;
    }
    if (!ReachX11(x11Display.c_str(), waylandSession)) return false;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

bool DisplayChoice::ReachX11(const char* display, bool waylandTried)
{
    const std::string wayland = WaylandDisplayName();
    if (*display == '\0') {
        if (waylandTried) {
            std::fprintf(stderr,
                         "quelvarin: no display: the Wayland display \"%s\" cannot be reached, and "
                         "the DISPLAY variable is not set.\n",
                         wayland.c_str());
        } else {
            std::fprintf(stderr,
                         "quelvarin: no display: the DISPLAY variable is not set. Start the program "
                         "on a desktop, or set DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM to say "
                         "where it shows.\n");
        }
        return false;
    }
    x11_ = XOpenDisplay(display);
    if (x11_ == nullptr) {
        if (waylandTried) {
            std::fprintf(stderr,
                         "quelvarin: no display: the Wayland display \"%s\" cannot be reached, and "
                         "neither can the display \"%s\" named in the DISPLAY variable.\n",
                         wayland.c_str(), display);
        } else {
            std::fprintf(stderr,
                         "quelvarin: cannot open the display \"%s\" named in the DISPLAY variable.\n",
                         display);
        }
        return false;
    }
    return true;
}

void DisplayChoice::Close()
{
    if (x11_ != nullptr) XCloseDisplay(static_cast<Display*>(x11_));
    x11_ = nullptr;
}

// --- While the program runs -----------------------------------------------------------

std::optional<LockKeys> QueryLockKeys()
{
    if (qGuiApp == nullptr || !OnX11()) return std::nullopt;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return std::nullopt;
    Display* display = x11->display();
    return LockKeys{IndicatorOn(display, "Caps Lock"), IndicatorOn(display, "Num Lock"),
                    IndicatorOn(display, "Scroll Lock")};
}

char LatinLetterOfPhysicalKey(unsigned keycode)
{
    if (qGuiApp == nullptr || keycode == 0) return 0;
    const XkbContext context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) return 0;
    const XkbKeymap keymap = KeymapInUse(context.get());
    return keymap ? LatinLetterOfKey(keymap.get(), keycode) : 0;
}

std::string ResamplingNote(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (qGuiApp == nullptr || !OnWayland() || screen == nullptr) return {};
    WaylandQuery wayland;
    const WaylandOutput* shown = nullptr;
    for (const auto& output : wayland.outputs()) {
        // Qt's coordinates are the compositor's divided by Qt's own scale
        // factor, which is the device pixel ratio over the output's scale.
        const qreal qtScale = screen->devicePixelRatio() / output->scale;
        if (qRound(screen->geometry().x() * qtScale) == output->x &&
            qRound(screen->geometry().y() * qtScale) == output->y)
            shown = output.get();
    }
    if (shown == nullptr && wayland.outputs().size() == 1) shown = wayland.outputs().front().get();
    if (shown == nullptr || shown->modeWidth <= 0) return {};
    const bool turned = (shown->transform & 1) != 0;  // by 90 or 270 degrees
    const QSize mode = turned ? QSize(shown->modeHeight, shown->modeWidth)
                              : QSize(shown->modeWidth, shown->modeHeight);
    // Qt 6.4 draws at the output's whole-number scale. When that does not
    // make the output's own pixels, the compositor scales by a fraction and
    // resamples every window on it.
    const qreal dpr = screen->devicePixelRatio();
    const QSize drawn(qRound(screen->geometry().width() * dpr), qRound(screen->geometry().height() * dpr));
    // Qt's own scale factor may round the screen's size by a pixel or so.
    const int slack = qCeil(dpr);
    if (std::abs(drawn.width() - mode.width()) <= slack &&
        std::abs(drawn.height() - mode.height()) <= slack)
        return {};
    return "The desktop scales this monitor by a fraction: its pixels are resampled, not exact.";
}

}  // namespace app
