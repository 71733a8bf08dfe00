// What the compositor tells of its outputs and keyboard that Qt 6.4 does not
// pass on: the compositor's keyboard map, and each output's mode and logical
// size. It asks on a connection someone else owns (Qt's, in the program),
// on an event queue of its own, and keeps what it hears: the compositor
// sends a new keyboard map when the layout changes, a new mode when an
// output's mode or scale changes, and a new output or its removal when a
// monitor is plugged in or out.
//
// It never reads the connection itself (whoever owns it does) but in
// ReadAndDispatch(), for a connection nobody else reads.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace app {

class WaylandQuery;

// What the compositor tells of one output.
struct WaylandOutput {
    WaylandQuery* query = nullptr;  // who keeps it
    std::uint32_t global = 0;  // the registry's name for it
    wl_output* proxy = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string name;  // the connector's, as Qt names the screen
    int x = 0, y = 0;  // wl_output's position
    int transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int modeWidth = 0, modeHeight = 0;        // the current mode, before the transform
    int scale = 1;                            // wl_output's whole-number scale
    int logicalWidth = 0, logicalHeight = 0;  // xdg_output's; 0 where not told

    // The mode as the output shows it: turned by 90 or 270 degrees where its
    // transform says so.
    int deviceWidth() const { return turned() ? modeHeight : modeWidth; }
    int deviceHeight() const { return turned() ? modeWidth : modeHeight; }
    bool turned() const { return (transform & 1) != 0; }
};

class WaylandQuery {
public:
    // Reads the compositor's globals, outputs and seat over `display`: a
    // few round trips on its own queue, once. Null `display`: not connected.
    explicit WaylandQuery(wl_display* display);
    ~WaylandQuery();
    WaylandQuery(const WaylandQuery&) = delete;
    WaylandQuery& operator=(const WaylandQuery&) = delete;

    bool connected() const { return display_ != nullptr; }

    // Handles what has been read from the connection for it, without
    // reading or waiting.
    void Dispatch();
    // Reads the connection without waiting, and handles what came: for a
    // connection nobody else reads.
    void ReadAndDispatch();
    // Whether a new keyboard map, or news of the outputs, has been handled
    // since last asked.
    bool TakeKeymapNews() { return std::exchange(keymapChanged_, false); }
    bool TakeOutputNews() { return std::exchange(outputsChanged_, false); }

    // The keyboard map of the first seat; empty without a keyboard.
    const std::string& Keymap() const { return keymap_; }

    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }
    // The output of that name; null where none has it.
    const WaylandOutput* OutputNamed(std::string_view name) const;
    // Whether the compositor offers wp_viewporter, which the device-pixel
    // layer needs, and wp_fractional_scale_v1, its scale for a surface.
    bool offersViewporter() const { return viewporter_; }
    bool offersFractionalScale() const { return fractionalScale_; }

private:
    void AddOutput(wl_registry* registry, std::uint32_t name);
    void WatchLogicalSize(WaylandOutput& output);

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version);
    static void GlobalRemove(void* data, wl_registry*, uint32_t name);
    static void Capabilities(void* data, wl_seat*, uint32_t capabilities);
    static void SeatName(void*, wl_seat*, const char*) {}
    static void KeymapEvent(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

    static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
    static constexpr wl_seat_listener kSeat{Capabilities, SeatName};
    static constexpr wl_keyboard_listener kKeyboard{KeymapEvent, Enter, Leave, Key, Modifiers,
                                                    RepeatInfo};

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    bool viewporter_ = false;
    bool fractionalScale_ = false;
    wl_keyboard* keyboard_ = nullptr;
    std::string keymap_;
    bool keymapChanged_ = false;
    bool outputsChanged_ = false;
    std::vector<std::unique_ptr<WaylandOutput>> outputs_;

    friend struct OutputEvents;  // marks news of an output
};

}  // namespace app
