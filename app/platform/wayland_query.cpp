#include "app/platform/wayland_query.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace app {

// What the compositor tells of each output, on wl_output and xdg_output.
struct OutputEvents {
    static WaylandOutput& Of(void* data) { return *static_cast<WaylandOutput*>(data); }
    static void Changed(void* data) { Of(data).query->outputsChanged_ = true; }

    static void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                         const char*, const char*, int32_t transform)
    {
        Of(data).x = x;
        Of(data).y = y;
        Of(data).transform = transform;
    }
    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
    {
        if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
        Of(data).modeWidth = width;
        Of(data).modeHeight = height;
    }
    static void Done(void* data, wl_output*) { Changed(data); }
    static void Scale(void* data, wl_output*, int32_t factor) { Of(data).scale = factor; }
    static void Name(void* data, wl_output*, const char* name)
    {
        if (Of(data).name.empty()) Of(data).name = name;
    }
    static void Description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutput{Geometry, Mode, Done, Scale, Name, Description};

    static void XdgPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
    static void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
    {
        Of(data).logicalWidth = width;
        Of(data).logicalHeight = height;
    }
    // Sent by xdg_output before version 3; wl_output.done follows anyway.
    static void XdgDone(void* data, zxdg_output_v1*) { Changed(data); }
    static void XdgName(void* data, zxdg_output_v1*, const char* name) { Of(data).name = name; }
    static void XdgDescription(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener kXdgOutput{XdgPosition, XdgSize, XdgDone, XdgName,
                                                        XdgDescription};
};

WaylandQuery::WaylandQuery(wl_display* display)
{
    if (display == nullptr) return;
    display_ = display;
    queue_ = wl_display_create_queue(display_);
    // Everything asked for through the registry comes to this queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    registry_ = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry_, &kRegistry, this);
    wl_display_roundtrip_queue(display_, queue_);  // the globals
    wl_display_roundtrip_queue(display_, queue_);  // the seat's capabilities, the outputs' modes and logical sizes
    if (keyboard_ != nullptr) wl_display_roundtrip_queue(display_, queue_);  // the keyboard map
    outputsChanged_ = false;  // what was read so far is where everyone begins
    keymapChanged_ = false;
}

WaylandQuery::~WaylandQuery()
{
    if (display_ == nullptr) return;
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    for (const auto& output : outputs_) {
        if (output->xdg != nullptr) zxdg_output_v1_destroy(output->xdg);
        wl_output_destroy(output->proxy);
    }
    if (xdgOutputs_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

void WaylandQuery::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version)
{
    auto* self = static_cast<WaylandQuery*>(data);
    const auto is = [interface](const char* wanted) { return std::strcmp(interface, wanted) == 0; };
    if (is("wp_viewporter")) self->viewporter_ = true;
    if (is("wp_fractional_scale_manager_v1")) self->fractionalScale_ = true;
    if (is(wl_seat_interface.name) && self->seat_ == nullptr) {
        self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(self->seat_, &kSeat, self);
    } else if (is(zxdg_output_manager_v1_interface.name) && version >= 2 && self->xdgOutputs_ == nullptr) {
        self->xdgOutputs_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min<uint32_t>(version, 3)));
        // Outputs told of before the manager get their logical sizes now.
        for (const auto& output : self->outputs_) self->WatchLogicalSize(*output);
    } else if (is(wl_output_interface.name) && version >= 2) {
        auto output = std::make_unique<WaylandOutput>();
        output->query = self;
        output->global = name;
        output->proxy = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<uint32_t>(version, 4)));
        wl_output_add_listener(output->proxy, &OutputEvents::kOutput, output.get());
        self->WatchLogicalSize(*output);
        self->outputs_.push_back(std::move(output));
    }
}

void WaylandQuery::WatchLogicalSize(WaylandOutput& output)
{
    if (xdgOutputs_ == nullptr || output.xdg != nullptr) return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, output.proxy);
    zxdg_output_v1_add_listener(output.xdg, &OutputEvents::kXdgOutput, &output);
}

void WaylandQuery::GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    // A monitor unplugged.
    auto* self = static_cast<WaylandQuery*>(data);
    const auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                                   [name](const auto& output) { return output->global == name; });
    if (gone == self->outputs_.end()) return;
    if ((*gone)->xdg != nullptr) zxdg_output_v1_destroy((*gone)->xdg);
    wl_output_destroy((*gone)->proxy);
    self->outputs_.erase(gone);
    self->outputsChanged_ = true;
}

const WaylandOutput* WaylandQuery::OutputNamed(std::string_view name) const
{
    // An output without a name is none of Qt's screens: nothing is taken
    // for one in silence.
    if (name.empty()) return nullptr;
    for (const auto& output : outputs_)
        if (output->name == name) return output.get();
    return nullptr;
}

void WaylandQuery::Capabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    // The keyboard stays bound, so the compositor sends a new map when the
    // layout changes.
    auto* self = static_cast<WaylandQuery*>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 || self->keyboard_ != nullptr) return;
    self->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->keyboard_, &kKeyboard, self);
}

void WaylandQuery::KeymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    auto* self = static_cast<WaylandQuery*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            // The text ends with a NUL byte, which is not part of it.
            self->keymap_.assign(static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size));
            self->keymapChanged_ = true;
            munmap(map, size);
        }
    }
    close(fd);
}

void WaylandQuery::Dispatch()
{
    if (display_ != nullptr) wl_display_dispatch_queue_pending(display_, queue_);
}

void WaylandQuery::ReadAndDispatch()
{
    if (display_ == nullptr) return;
    // A connection the compositor has ended keeps what it last said.
    while (wl_display_prepare_read_queue(display_, queue_) != 0) {
        if (wl_display_dispatch_queue_pending(display_, queue_) < 0) return;
    }
    wl_display_flush(display_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
        wl_display_read_events(display_);
    } else {
        wl_display_cancel_read(display_);
    }
    wl_display_dispatch_queue_pending(display_, queue_);
}

}  // namespace app
