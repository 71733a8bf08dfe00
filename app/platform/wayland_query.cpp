#include "app/platform/wayland_query.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace app {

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
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    for (const auto& output : outputs_) wl_output_destroy(output->proxy);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WaylandQuery::Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                          uint32_t version)
{
    auto* self = static_cast<WaylandQuery*>(data);
    if (std::strcmp(interface, "wp_viewporter") == 0) self->viewporter_ = true;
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
            self->keymapChanged_ = true;
            munmap(map, size);
        }
    }
    close(fd);
}

const std::string& WaylandQuery::Keymap()
{
    if (display_ != nullptr && seat_ != nullptr && hasKeyboard_ && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
        wl_display_roundtrip(display_);
        keymapChanged_ = false;
    }
    return keymap_;
}

bool WaylandQuery::ReadKeymapChanges()
{
    if (keyboard_ == nullptr) return false;
    // A connection the compositor has ended keeps the last map.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return std::exchange(keymapChanged_, false);
    }
    wl_display_flush(display_);
    pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
        wl_display_read_events(display_);
    } else {
        wl_display_cancel_read(display_);
    }
    wl_display_dispatch_pending(display_);
    return std::exchange(keymapChanged_, false);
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

}  // namespace app
