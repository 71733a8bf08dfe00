// A Wayland compositor of the smallest kind, for tests. It serves the socket
// `name` in $XDG_RUNTIME_DIR from a thread of its own and offers:
// - one seat with a keyboard, whose keyboard map the test sets and changes;
// - outputs (wl_output and xdg_output), whose modes and logical sizes the
//   test changes, and which it plugs in and out;
// - surfaces, subsurfaces (a synchronised one's commits wait for its
//   parent's, as the protocol says), shared-memory buffers, viewports and
//   the compositor's scale for a surface, enough for a client to show
//   pictures; it tells what the subsurface with a viewport shows, and it
//   can hold on to every buffer and frame callback;
// - toplevel windows (xdg_wm_base), enough for Qt to show its windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

class FakeCompositor {
public:
    struct Output {
        std::string name;
        int modeWidth = 0, modeHeight = 0;        // device pixels, before the transform
        int logicalWidth = 0, logicalHeight = 0;  // xdg_output's
        int transform = 0;                        // wl_output's
        int scale = 1;                            // wl_output's whole-number scale
        // The scale the compositor names for every surface (on the first
        // output's), in 120ths; wp_fractional_scale_v1 is offered where an
        // output has one.
        int preferred120 = 0;
    };

    FakeCompositor(const std::string& name, std::string keymap, std::vector<Output> outputs = {});
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    bool serving() const;

    // Sends `keymap` to every keyboard bound now, as a compositor does when
    // the layout changes; returns once it is sent.
    void ChangeKeymap(std::string keymap);
    // How many keyboards clients have asked for so far.
    int keyboardsMade() const;

    // The output of that name gets a new mode and logical size, as when the
    // user picks another resolution or scale; returns once it is sent.
    void ChangeOutput(const Output& output);
    // A monitor plugged in, or out.
    void AddOutput(const Output& output);
    void RemoveOutput(const std::string& name);

    // A connection for one more client, as a compositor hands one to a
    // program it starts (WAYLAND_SOCKET); -1 where none can be made.
    int ClientSocket();

    // What the subsurface with a viewport shows.
    struct Layer {
        int commits = 0;                                // of the surface
        int bufferWidth = 0, bufferHeight = 0;          // of the buffer it shows
        int destinationWidth = 0, destinationHeight = 0;  // the viewport's
        int x = 0, y = 0;                               // its place in the parent
        bool synchronised = true;                       // subsurfaces begin so
        int framesWaiting = 0;                          // callbacks not yet answered
        int buffersHeld = 0;                            // buffers not handed back
    };
    Layer layer() const;

    // While buffers are held, the compositor hands back none; letting go
    // hands back every one it held but those the surfaces show. While frames
    // are held, it answers no frame callback; letting go answers them all.
    void HoldBuffers(bool hold);
    void HoldFrames(bool hold);
    // Requests of the client so far: round trips (wl_display.sync).
    int roundTrips() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The system's default keyboard map, as text, as a compositor sends it; empty
// where xkbcommon has none.
std::string SystemKeymap();
