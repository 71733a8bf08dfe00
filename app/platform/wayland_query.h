// A Wayland connection of the program's own, beside Qt's. Qt 6.4 shares
// neither the compositor's keyboard map nor the outputs' device sizes, so
// this connection asks for them: briefly for the outputs, and for as long
// as the application lives for the keyboard map, which the compositor sends
// again when the layout changes.
#pragma once

#include <wayland-client.h>

#include <memory>
#include <string>
#include <vector>

namespace app {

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
    // The keyboard map of the first seat; empty without a keyboard. The
    // keyboard stays bound, so the compositor sends a new map when the
    // layout changes.
    const std::string& Keymap();
    // Reads what the compositor has sent since, without waiting: true when
    // a new keyboard map came.
    bool ReadKeymapChanges();
    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }
    // Whether the compositor offers wp_viewporter, which the device-pixel
    // layer needs.
    bool offersViewporter() const { return viewporter_; }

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
    bool viewporter_ = false;
    wl_keyboard* keyboard_ = nullptr;
    std::string keymap_;
    bool keymapChanged_ = false;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;
};

}  // namespace app
