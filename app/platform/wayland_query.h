// The program's own Wayland connection, beside Qt's, kept for as long as the
// application lives. Qt 6.4 shares neither the compositor's keyboard map nor
// the outputs' modes and logical sizes, so this connection asks for them and
// keeps them: the compositor sends a new keyboard map when the layout
// changes, a new mode when an output's mode or scale changes, and a new
// output or its removal when a monitor is plugged in or out.
//
// Not on Qt's connection: the compositor tells every wl_output a client
// bound when a surface enters an output, and Qt takes any wl_output it is
// told of for one of its own.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace app {

class WaylandQuery;

// What the compositor tells of one output.
struct WaylandOutput {
    WaylandQuery* query = nullptr;  // the connection that keeps it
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
    // Connects to the compositor of WAYLAND_DISPLAY and reads its globals,
    // outputs and seat: a few round trips, once.
    WaylandQuery();
    ~WaylandQuery();
    WaylandQuery(const WaylandQuery&) = delete;
    WaylandQuery& operator=(const WaylandQuery&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Whether the connection has broken since, or the compositor has ended it.
    bool broken() const { return display_ != nullptr && wl_display_get_error(display_) != 0; }
    // The connection's file descriptor, readable when the compositor has
    // sent something; -1 without a connection.
    int fd() const;

    // The keyboard map of the first seat; empty without a keyboard. The
    // keyboard stays bound, so the compositor sends a new map when the
    // layout changes.
    const std::string& Keymap();
    // Reads what the compositor has sent since, without waiting. Each tells
    // whether its own kind of news came since it was last asked.
    bool ReadKeymapChanges();
    bool ReadOutputChanges();

    const std::vector<std::unique_ptr<WaylandOutput>>& outputs() const { return outputs_; }
    // The output of that name; the only one where there is one output and
    // no name matches; null otherwise.
    const WaylandOutput* OutputNamed(std::string_view name) const;
    // Whether the compositor offers wp_viewporter, which the device-pixel
    // layer needs, and wp_fractional_scale_v1, its scale for a surface.
    bool offersViewporter() const { return viewporter_; }
    bool offersFractionalScale() const { return fractionalScale_; }

private:
    void ReadEvents();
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
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    bool hasKeyboard_ = false;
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
