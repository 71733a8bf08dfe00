/*
 * Runs a minimal Wayland compositor inside the test process, on its own thread, with a
 * keyboard-only seat, outputs with xdg-output details, surfaces, subsurfaces, viewports,
 * fractional scaling and xdg-shell toplevels. The constructor creates the display, its globals and
 * the outputs, then starts a thread that dispatches the event loop until the destructor stops it.
 * Calls from the test thread that touch protocol state go through State::Run, which queues a job,
 * wakes the loop through an eventfd and waits until the job has run. Surface commits move pending
 * state into what is shown, and layer() returns the shown state of the subsurface that has a
 * viewport. Buffers and frame callbacks can be held back on request; they are released or answered
 * when the hold ends.
 */
#include "fake_compositor.h"

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "xdg-output-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A buffer the client has handed over and not yet been given back.
struct Held {
    // The destroy listener lives inside the node, which is why held is a std::list: nodes never
    // move, so the link stays valid while other entries come and go. `in` lets the listener's
    // static callback find the list and erase its own node when the client destroys the buffer
    // first.
    wl_listener destroyed{};
    wl_resource* buffer = nullptr;
    std::list<Held>* in = nullptr;
};

// What a commit of a surface brings.
struct SurfaceCommit {
    // attached is kept apart from buffer because attaching no buffer is a change too: attached
    // with a null buffer removes what the surface showed.
    bool attached = false;
    wl_resource* buffer = nullptr;
    // Callbacks asked for since the last commit; they join the compositor's queue only when this
    // state is applied.
    std::vector<wl_resource*> frames;
    bool destination = false;  // the viewport's destination was set
    int destinationWidth = 0, destinationHeight = 0;
};

struct Surface {
    // Set at creation; static request handlers receive only the surface and reach the compositor's
    // state through it.
    void* owner = nullptr;  // the compositor's state
    wl_resource* resource = nullptr;
    SurfaceCommit pending;  // not yet committed
    // A synchronised subsurface's commits wait here for its parent's commit.
    SurfaceCommit cached;
    bool hasCache = false;
    // The buffer shown now; Showing reads it so that a visible buffer stays held when holding
    // ends.
    wl_resource* current = nullptr;
    // Cleared when the parent is destroyed, so an orphan's new positions no longer take effect.
    Surface* parent = nullptr;  // a subsurface's
    bool subsurface = false;
    bool positioned = false;  // a new place waits for the parent's commit
    int nextX = 0, nextY = 0;
    // Set once a viewport is made for the surface; together with subsurface it decides which
    // surface is the layer.
    bool viewport = false;
    wl_resource* toplevel = nullptr;  // an xdg_toplevel's
    wl_resource* xdgSurface = nullptr;
    // True once the first configure has gone out; reset when the toplevel is destroyed.
    bool configured = false;
    bool fullScreen = false;  // as the client asked
    // What layer() copies out: the commit count, position, synchronised mode, buffer size and
    // viewport destination.
    FakeCompositor::Layer shown;
};

// One output global and everything bound to it; its address is the global's data and the user data
// of each binding until RemoveOutput clears them.
struct OutputGlobal {
    // The output as described now; ChangeOutput replaces it and resends it to every binding.
    FakeCompositor::Output monitor;
    wl_global* global = nullptr;
    std::vector<wl_resource*> outputs;
    std::vector<std::pair<wl_resource*, wl_resource*>> xdgs;  // xdg_output, its wl_output
};

}  // namespace

struct FakeCompositor::State {
    // Null when the display or its socket could not be made; serving() reports that, and the
    // destructor then does nothing.
    wl_display* display = nullptr;
    int wake = -1;  // an eventfd: work for the compositor's thread
    wl_event_source* wakeSource = nullptr;
    std::thread thread;
    // Checked between dispatches, each of which waits at most 20 ms, so the destructor's join
    // returns within about that time.
    std::atomic<bool> stop{false};
    // Guards the work queue and the flag each Run waits on.
    std::mutex mutex;
    std::condition_variable done;
    // Jobs queued by Run, swapped out and run by Woken.
    std::vector<std::function<void()>> work;
    // The text each new keyboard receives.
    std::string keymap;
    std::vector<wl_resource*> keyboards;
    // Every keyboard ever made, never decreased, unlike the size of keyboards; atomic because
    // keyboardsMade() reads it from the test thread without Run.
    std::atomic<int> keyboardsMade{0};
    // Kept in the order of Plug: front() is the first output, whose size, scale and bindings
    // toplevels use.
    std::list<std::unique_ptr<OutputGlobal>> outputs;
    // Each Surface is owned here and its address is its resources' user data; unique_ptr keeps
    // that address fixed while the list changes.
    std::list<std::unique_ptr<Surface>> surfaces;
    std::vector<wl_resource*> frames;  // answered when not held
    // Buffers the client has handed over and not had back; their count is layer().buffersHeld.
    std::list<Held> held;
    // The subsurface with a viewport, or null when there is none or it has been destroyed.
    Surface* layer = nullptr;
    // Live fractional-scale objects, which ChangeOutput sends the preferred scale again.
    std::vector<wl_resource*> fractionalScales;
    // Incremented before each configure, so the first serial sent is 1.
    uint32_t configureSerial = 0;
    // While true, a buffer replaced by a newer one stays held instead of being released.
    bool holdingBuffers = false;
    // While true, frame callbacks wait in frames instead of being answered at commit.
    bool holdingFrames = false;
    // Counted on the compositor's thread and read by roundTrips() on the test thread, hence
    // atomic.
    std::atomic<int> syncs{0};
    wl_protocol_logger* logger = nullptr;

    // Counts wl_display.sync requests, the request a client round trip sends; events and every
    // other request pass uncounted.
    static void Logged(void* data, wl_protocol_logger_type type, const wl_protocol_logger_message* message)
    {
        if (type == WL_PROTOCOL_LOGGER_REQUEST &&
            std::strcmp(wl_resource_get_class(message->resource), "wl_display") == 0 &&
            std::strcmp(message->message->name, "sync") == 0)
            ++static_cast<State*>(data)->syncs;
    }

    // The user data is the State for each resource made by the globals created with it, and for
    // keyboards, frame callbacks and fractional-scale objects.
    static State* Of(wl_resource* resource) { return static_cast<State*>(wl_resource_get_user_data(resource)); }

    // Runs `job` on the compositor's thread and returns once it has run.
    void Run(std::function<void()> job)
    {
        std::unique_lock lock(mutex);
        bool ran = false;
        work.push_back([&] {
            job();
            std::lock_guard inner(mutex);
            ran = true;
            done.notify_all();
        });
        // Each write adds to the eventfd's count and makes the loop's fd readable; several writes
        // before a read are drained by that one read.
        const uint64_t one = 1;
        if (write(wake, &one, sizeof one) != sizeof one) return;
        done.wait(lock, [&ran] { return ran; });
    }

    // Reading the eventfd resets its count, so one wake may bring several jobs. They are swapped
    // out under the lock and run without it, so a job can take the lock to signal its caller and
    // Run can queue more meanwhile. Flushing afterwards sends what the jobs queued now rather than
    // at the loop's next pass.
    static int Woken(int fd, uint32_t, void* data)
    {
        auto* self = static_cast<State*>(data);
        uint64_t count = 0;
        // The fd is non-blocking: a read with nothing pending fails and the wake is ignored.
        if (read(fd, &count, sizeof count) < 0) return 0;
        std::vector<std::function<void()>> jobs;
        {
            std::lock_guard lock(self->mutex);
            jobs.swap(self->work);
        }
        for (auto& job : jobs) job();
        wl_display_flush_clients(self->display);
        return 0;
    }

    // --- Seat ----------------------------------------------------------------
    static void SendKeymap(wl_resource* keyboard, const std::string& text)
    {
        // Each send gets a fresh memory file holding the text. libwayland keeps its own duplicate
        // of a descriptor it sends, so this one is closed right after; a short write sends no
        // keymap at all.
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0) return;
        // The text ends with a NUL byte, as compositors send it.
        if (write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1))
            wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                    static_cast<uint32_t>(text.size() + 1));
        close(fd);
    }
    // Drops the keyboard from the list, so ChangeKeymap never sends to a destroyed resource.
    static void KeyboardGone(wl_resource* resource) { std::erase(Of(resource)->keyboards, resource); }
    // Only the keyboard capability is advertised; pointer and touch requests make nothing.
    static void GetPointer(wl_client*, wl_resource*, uint32_t) {}
    static void GetTouch(wl_client*, wl_resource*, uint32_t) {}
    // The handler for every interface's destroy or release request here; the destroy callback
    // given with the implementation then runs.
    static void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // Keyboards take the seat binding's version, at most 1 since the seat global is version 1, so
    // they have no requests and need no implementation. Each gets the current keymap at once.
    static void GetKeyboard(wl_client* client, wl_resource* seat, uint32_t id)
    {
        State* self = Of(seat);
        wl_resource* keyboard = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
        wl_resource_set_implementation(keyboard, nullptr, self, KeyboardGone);
        self->keyboards.push_back(keyboard);
        ++self->keyboardsMade;
        SendKeymap(keyboard, self->keymap);
    }
    // In wl_seat's request order: get_pointer, get_keyboard, get_touch, release.
    static constexpr struct wl_seat_interface kSeat{GetPointer, GetKeyboard, GetTouch, DestroyResource};
    static void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &kSeat, data, nullptr);
        // Keyboard only, so clients ask for no pointer or touch.
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
    }

    // --- Outputs -------------------------------------------------------------
    static OutputGlobal* OutputOf(wl_resource* resource)
    {
        // Null for a binding of an output that RemoveOutput has taken away.
        return static_cast<OutputGlobal*>(wl_resource_get_user_data(resource));
    }
    // Sends geometry, mode and scale, plus a name to version 4 bindings, the first version with
    // that event. done is left to the caller, so these reach the client together with any
    // xdg-output news. The mode's refresh is in millihertz: 60000 is 60 Hz.
    static void SendOutput(OutputGlobal& output, wl_resource* resource)
    {
        const auto& monitor = output.monitor;
        wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "Test", "Panel",
                                monitor.transform);
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, monitor.modeWidth,
                            monitor.modeHeight, 60000);
        wl_output_send_scale(resource, monitor.scale);
        if (wl_resource_get_version(resource) >= 4) wl_output_send_name(resource, monitor.name.c_str());
    }
    // The name goes with the first news only, as compositors send it.
    static void SendLogical(OutputGlobal& output, wl_resource* xdg, bool first = false)
    {
        // Position 0, 0 for every output.
        zxdg_output_v1_send_logical_position(xdg, 0, 0);
        zxdg_output_v1_send_logical_size(xdg, output.monitor.logicalWidth, output.monitor.logicalHeight);
        if (first) zxdg_output_v1_send_name(xdg, output.monitor.name.c_str());
    }
    static void OutputGone(wl_resource* resource)
    {
        if (OutputGlobal* output = OutputOf(resource)) std::erase(output->outputs, resource);
    }
    static constexpr struct wl_output_interface kOutput{DestroyResource};
    // Adds the binding to the output's list before sending, so later changes reach it too, then
    // sends everything and a done.
    static void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        auto* output = static_cast<OutputGlobal*>(data);
        wl_resource* resource = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kOutput, output, OutputGone);
        output->outputs.push_back(resource);
        SendOutput(*output, resource);
        wl_output_send_done(resource);
    }
    // New outputs go to the back, so the first output plugged stays first for sizes, scales and
    // enter events; the global advertises version 4.
    void Plug(const Output& monitor)
    {
        auto output = std::make_unique<OutputGlobal>();
        output->monitor = monitor;
        output->global = wl_global_create(display, &wl_output_interface, 4, output.get(), BindOutput);
        outputs.push_back(std::move(output));
    }

    // Drops the xdg_output from its output's list when the client destroys it.
    static void XdgGone(wl_resource* resource)
    {
        if (OutputGlobal* output = OutputOf(resource))
            std::erase_if(output->xdgs, [resource](const auto& pair) { return pair.first == resource; });
    }
    static constexpr struct zxdg_output_v1_interface kXdgOutput{DestroyResource};
    // The resource is made even for a removed output, so the client's new id is bound, but it then
    // hears nothing.
    static void GetXdgOutput(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* wlOutput)
    {
        OutputGlobal* output = OutputOf(wlOutput);
        wl_resource* xdg = wl_resource_create(client, &zxdg_output_v1_interface,
                                              wl_resource_get_version(manager), id);
        wl_resource_set_implementation(xdg, &kXdgOutput, output, XdgGone);
        if (output == nullptr) return;  // unplugged already
        output->xdgs.emplace_back(xdg, wlOutput);
        SendLogical(*output, xdg, true);
        // The manager global is version 3, where a wl_output.done ends xdg_output news in place of
        // the xdg_output's own done.
        wl_output_send_done(wlOutput);
    }
    static constexpr struct zxdg_output_manager_v1_interface kXdgManager{DestroyResource, GetXdgOutput};
    static void BindXdgManager(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &zxdg_output_manager_v1_interface,
                                                   static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kXdgManager, data, nullptr);
    }

    // --- Surfaces ------------------------------------------------------------
    static Surface* SurfaceOf(wl_resource* resource)
    {
        // xdg_surface resources carry the same Surface as their wl_surface, so this serves both.
        return static_cast<Surface*>(wl_resource_get_user_data(resource));
    }
    // Records a buffer as held once, however often it is committed; no buffer, as after a null
    // attach, holds nothing. The destroy listener erases the entry if the client destroys the
    // buffer while it is held, so no release ever goes to a dead resource.
    void Hand(wl_resource* buffer)
    {
        if (buffer == nullptr) return;
        for (const Held& h : held)
            if (h.buffer == buffer) return;
        Held& h = held.emplace_back();
        h.buffer = buffer;
        h.in = &held;
        // wl_container_of finds the Held around the listener; its link is unhooked before the node
        // that holds it is erased.
        h.destroyed.notify = [](wl_listener* listener, void*) {
            Held* gone = wl_container_of(listener, gone, destroyed);
            wl_list_remove(&gone->destroyed.link);
            gone->in->remove_if([gone](const Held& h) { return &h == gone; });
        };
        wl_resource_add_destroy_listener(buffer, &h.destroyed);
    }
    // Releases only a held buffer and only once: the entry is dropped and its listener unhooked,
    // then release is sent. A buffer not in held gets nothing.
    void GiveBack(wl_resource* buffer)
    {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->buffer != buffer) continue;
            wl_list_remove(&it->destroyed.link);
            held.erase(it);
            wl_buffer_send_release(buffer);
            return;
        }
    }
    // True if any surface still shows the buffer.
    bool Showing(wl_resource* buffer) const
    {
        return std::any_of(surfaces.begin(), surfaces.end(),
                           [buffer](const auto& surface) { return surface->current == buffer; });
    }
    // The queue is swapped out before answering because destroying each callback runs FrameGone,
    // which erases from frames; erasing from the vector being walked would break the loop. Each
    // callback gets done with time 0 and is then destroyed, as a wl_callback fires once.
    void AnswerFrames()
    {
        std::vector<wl_resource*> answered;
        answered.swap(frames);
        for (wl_resource* frame : answered) {
            wl_callback_send_done(frame, 0);
            wl_resource_destroy(frame);
        }
    }

    // The x and y offsets are ignored; a null buffer still counts as an attach.
    static void Attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t)
    {
        Surface* surface = SurfaceOf(resource);
        surface->pending.buffer = buffer;
        surface->pending.attached = true;
    }
    // Ignored; it also stands in for damage_buffer.
    static void Damage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
    // Removes the callback from the compositor's queue and from every surface's pending and cached
    // lists, so one destroyed by its client, or by a disconnect, is never answered.
    static void FrameGone(wl_resource* resource)
    {
        State* self = Of(resource);
        std::erase(self->frames, resource);
        for (const auto& surface : self->surfaces) {
            std::erase(surface->pending.frames, resource);
            std::erase(surface->cached.frames, resource);
        }
    }
    // Callbacks join the surface's pending state, so a frame asked for before a commit is answered
    // only after that commit applies.
    static void Frame(wl_client* client, wl_resource* resource, uint32_t id)
    {
        wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
        wl_resource_set_implementation(callback, nullptr, SurfaceState(resource), FrameGone);
        SurfaceOf(resource)->pending.frames.push_back(callback);
    }
    static void SetRegion(wl_client*, wl_resource*, wl_resource*) {}
    // The State that owns a surface resource, reached through Surface::owner.
    static State* SurfaceState(wl_resource* surface);

    // Adds what a commit brings to what waits already.
    static void AddTo(::SurfaceCommit& to, ::SurfaceCommit& from)
    {
        // A later attach or destination replaces an earlier one, while frame callbacks add up;
        // from is cleared. Two synchronised commits of buffers A then B leave B in `to`, with both
        // commits' callbacks.
        if (from.attached) {
            to.attached = true;
            to.buffer = from.buffer;
        }
        if (from.destination) {
            to.destination = true;
            to.destinationWidth = from.destinationWidth;
            to.destinationHeight = from.destinationHeight;
        }
        to.frames.insert(to.frames.end(), from.frames.begin(), from.frames.end());
        from = {};
    }
    // The surface shows what `state` brings.
    void Apply(Surface& surface, ::SurfaceCommit& state)
    {
        // A new attach releases the buffer it replaces unless buffers are held; committing the
        // same buffer again keeps it. Size is read only from shm buffers; any other kind leaves
        // the last size in shown.
        if (state.attached) {
            wl_resource* old = surface.current;
            surface.current = state.buffer;
            Hand(surface.current);
            if (old != nullptr && old != surface.current && !holdingBuffers) GiveBack(old);
            if (wl_shm_buffer* shm = surface.current ? wl_shm_buffer_get(surface.current) : nullptr) {
                surface.shown.bufferWidth = wl_shm_buffer_get_width(shm);
                surface.shown.bufferHeight = wl_shm_buffer_get_height(shm);
            }
        }
        if (state.destination) {
            surface.shown.destinationWidth = state.destinationWidth;
            surface.shown.destinationHeight = state.destinationHeight;
        }
        // Callbacks move to the compositor-wide queue and are answered at once unless frames are
        // held.
        for (wl_resource* frame : state.frames) frames.push_back(frame);
        // Clearing makes a second Apply of the same state do nothing, as when a parent's commit
        // applies a desynchronised child's cache that its own commit already applied.
        state = {};
        if (!holdingFrames) AnswerFrames();
    }
    static void Commit(wl_client*, wl_resource* resource)
    {
        Surface* surface = SurfaceOf(resource);
        State* self = SurfaceState(resource);
        // Every commit counts, whether it is applied now or waits.
        ++surface->shown.commits;
        // A synchronised subsurface's state waits for its parent's commit;
        // otherwise it shows now, with any that waited.
        AddTo(surface->cached, surface->pending);
        if (!surface->subsurface || !surface->shown.synchronised) self->Apply(*surface, surface->cached);
        // The subsurfaces' new places, and what their commits left waiting,
        // come with this one.
        for (const auto& child : self->surfaces) {
            // Only direct children; their positions and cached state apply even when this
            // surface's own commit is the one that waits.
            if (child->parent != surface) continue;
            if (child->positioned) {
                child->shown.x = child->nextX;
                child->shown.y = child->nextY;
                child->positioned = false;
            }
            self->Apply(*child, child->cached);
        }
        // A toplevel's first commit asks for its first configure.
        if (surface->toplevel != nullptr && surface->xdgSurface != nullptr && !surface->configured) {
            surface->configured = true;
            self->Configure(*surface);
            // It shows on the first output, on each binding of it the
            // client made.
            if (!self->outputs.empty())
                for (wl_resource* output : self->outputs.front()->outputs)
                    if (wl_resource_get_client(output) == wl_resource_get_client(resource))
                        wl_surface_send_enter(resource, output);
        }
    }
    // A toplevel takes the size it asks for; a full-screen one the first
    // output's logical size.
    void Configure(Surface& surface)
    {
        // A size of 0 by 0 leaves the size to the client, which keeps the size it asks for. Full
        // screen sends the first output's logical size with the fullscreen state; with no outputs
        // it still sends 0 by 0 and no state.
        wl_array states;
        wl_array_init(&states);
        int width = 0, height = 0;
        if (surface.fullScreen && !outputs.empty()) {
            width = outputs.front()->monitor.logicalWidth;
            height = outputs.front()->monitor.logicalHeight;
            *static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t))) = XDG_TOPLEVEL_STATE_FULLSCREEN;
        }
        xdg_toplevel_send_configure(surface.toplevel, width, height, &states);
        wl_array_release(&states);
        // The serial is never checked: AckConfigure ignores it.
        xdg_surface_send_configure(surface.xdgSurface, ++configureSerial);
    }
    static void SetTransform(wl_client*, wl_resource*, int32_t) {}
    // In wl_surface's request order; the final offset request is from version 5, above the version
    // 4 compositor global, so clients cannot send it.
    static constexpr struct wl_surface_interface kSurface{
        DestroyResource, Attach, Damage, Frame, SetRegion, SetRegion, Commit, SetTransform, SetTransform,
        Damage, nullptr};
    // Clears every pointer to the surface before freeing it: the layer, its children's parent, and
    // the user data of its toplevel and xdg_surface, whose later requests and destroy handlers
    // then find null.
    static void SurfaceGone(wl_resource* resource)
    {
        State* self = SurfaceState(resource);
        Surface* surface = SurfaceOf(resource);
        if (self->layer == surface) self->layer = nullptr;
        for (const auto& child : self->surfaces)
            if (child->parent == surface) child->parent = nullptr;
        if (surface->toplevel != nullptr) wl_resource_set_user_data(surface->toplevel, nullptr);
        if (surface->xdgSurface != nullptr) wl_resource_set_user_data(surface->xdgSurface, nullptr);
        self->surfaces.remove_if([surface](const auto& kept) { return kept.get() == surface; });
    }
    // The surface takes the compositor binding's version and points to the State as its owner.
    static void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id)
    {
        State* self = Of(compositor);
        auto surface = std::make_unique<Surface>();
        surface->owner = self;
        surface->resource = wl_resource_create(client, &wl_surface_interface,
                                               wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(surface->resource, &kSurface, surface.get(), SurfaceGone);
        self->surfaces.push_back(std::move(surface));
    }
    static void RegionAdd(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
    static constexpr struct wl_region_interface kRegion{DestroyResource, RegionAdd, RegionAdd};
    // Regions have no effect; they exist so that the client's requests on them succeed.
    static void CreateRegion(wl_client* client, wl_resource* compositor, uint32_t id)
    {
        wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
        wl_resource_set_implementation(region, &kRegion, Of(compositor), nullptr);
    }
    static constexpr struct wl_compositor_interface kCompositor{CreateSurface, CreateRegion};
    static void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kCompositor, data, nullptr);
    }

    // --- Subsurfaces and viewports, both of the layer's surface --------------
    static Surface* LayerOf(wl_resource* resource)
    {
        return static_cast<Surface*>(wl_resource_get_user_data(resource));
    }
    static void SetPosition(wl_client*, wl_resource* resource, int32_t x, int32_t y)
    {
        // Takes effect with the parent's next commit, in either mode.
        if (Surface* surface = LayerOf(resource)) {
            surface->positioned = true;
            surface->nextX = x;
            surface->nextY = y;
        }
    }
    // Stacking order is ignored.
    static void Place(wl_client*, wl_resource*, wl_resource*) {}
    // The mode decides whether the surface's commits wait for its parent's commit.
    static void SetSync(wl_client*, wl_resource* resource)
    {
        if (Surface* surface = LayerOf(resource)) surface->shown.synchronised = true;
    }
    static void SetDesync(wl_client*, wl_resource* resource)
    {
        if (Surface* surface = LayerOf(resource)) surface->shown.synchronised = false;
    }
    static constexpr struct wl_subsurface_interface kSubsurface{DestroyResource, SetPosition, Place, Place,
                                                                SetSync, SetDesync};
    // Marks the surface as a subsurface of the parent. If it already has a viewport it becomes the
    // layer here, and GetViewport covers the other order.
    static void GetSubsurface(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* surface,
                              wl_resource* parent)
    {
        wl_resource* resource = wl_resource_create(client, &wl_subsurface_interface, 1, id);
        Surface* child = SurfaceOf(surface);
        wl_resource_set_implementation(resource, &kSubsurface, child, nullptr);
        child->subsurface = true;
        child->parent = SurfaceOf(parent);
        if (child->viewport) Of(manager)->layer = child;
    }
    static constexpr struct wl_subcompositor_interface kSubcompositor{DestroyResource, GetSubsurface};
    static void BindSubcompositor(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &wl_subcompositor_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kSubcompositor, data, nullptr);
    }

    // The source crop is ignored; only the destination size is recorded.
    static void SetSource(wl_client*, wl_resource*, wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t) {}
    static void SetDestination(wl_client*, wl_resource* resource, int32_t width, int32_t height)
    {
        // Double-buffered: it shows with the surface's commit.
        if (Surface* surface = LayerOf(resource)) {
            surface->pending.destination = true;
            surface->pending.destinationWidth = width;
            surface->pending.destinationHeight = height;
        }
    }
    static constexpr struct wp_viewport_interface kViewport{DestroyResource, SetSource, SetDestination};
    static void GetViewport(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* surface)
    {
        wl_resource* resource = wl_resource_create(client, &wp_viewport_interface, 1, id);
        Surface* shown = SurfaceOf(surface);
        wl_resource_set_implementation(resource, &kViewport, shown, nullptr);
        shown->viewport = true;
        // The layer is a subsurface with a viewport; Qt's own windows may
        // have viewports too.
        if (shown->subsurface) Of(manager)->layer = shown;
    }
    static constexpr struct wp_viewporter_interface kViewporter{DestroyResource, GetViewport};
    static void BindViewporter(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &wp_viewporter_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kViewporter, data, nullptr);
    }

    // --- The compositor's scale for a surface: the first output's ----------
    int Preferred120() const { return outputs.empty() ? 0 : outputs.front()->monitor.preferred120; }
    static void FractionalScaleGone(wl_resource* resource) { std::erase(Of(resource)->fractionalScales, resource); }
    static constexpr struct wp_fractional_scale_v1_interface kFractionalScale{DestroyResource};
    // The surface argument is ignored: every object gets the first output's scale, sent at once
    // when there is one.
    static void GetFractionalScale(wl_client* client, wl_resource* manager, uint32_t id, wl_resource*)
    {
        State* self = Of(manager);
        wl_resource* resource = wl_resource_create(client, &wp_fractional_scale_v1_interface, 1, id);
        wl_resource_set_implementation(resource, &kFractionalScale, self, FractionalScaleGone);
        self->fractionalScales.push_back(resource);
        if (self->Preferred120() > 0) wp_fractional_scale_v1_send_preferred_scale(resource, self->Preferred120());
    }
    static constexpr struct wp_fractional_scale_manager_v1_interface kFractionalScales{DestroyResource,
                                                                                        GetFractionalScale};
    static void BindFractionalScales(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &wp_fractional_scale_manager_v1_interface,
                                                   static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kFractionalScales, data, nullptr);
    }

    // --- Toplevel windows, enough for Qt to show one ----------------------
    // Each is configured once, at its first commit, to the size it asks.
    static void Ignore(wl_client*, wl_resource*) {}
    static void IgnoreString(wl_client*, wl_resource*, const char*) {}
    static void IgnoreSize(wl_client*, wl_resource*, int32_t, int32_t) {}
    static void IgnoreObject(wl_client*, wl_resource*, wl_resource*) {}
    static void IgnoreSerial(wl_client*, wl_resource*, wl_resource*, uint32_t) {}
    static void ShowMenu(wl_client*, wl_resource*, wl_resource*, uint32_t, int32_t, int32_t) {}
    static void Resize(wl_client*, wl_resource*, wl_resource*, uint32_t, uint32_t) {}
    // The output argument is ignored. Before the first commit only the flag changes and the first
    // configure carries it; afterwards a new configure goes out at once.
    static void SetFullScreen(wl_client*, wl_resource* toplevel, wl_resource*)
    {
        auto* surface = static_cast<Surface*>(wl_resource_get_user_data(toplevel));
        if (surface == nullptr) return;
        surface->fullScreen = true;
        if (surface->configured) static_cast<State*>(surface->owner)->Configure(*surface);
    }
    // As SetFullScreen, back to a 0 by 0 configure that lets the client choose its size.
    static void UnsetFullScreen(wl_client*, wl_resource* toplevel)
    {
        auto* surface = static_cast<Surface*>(wl_resource_get_user_data(toplevel));
        if (surface == nullptr) return;
        surface->fullScreen = false;
        if (surface->configured) static_cast<State*>(surface->owner)->Configure(*surface);
    }
    // In xdg_toplevel's request order, from destroy and set_parent to set_fullscreen,
    // unset_fullscreen and set_minimized; all but destroy and the full-screen pair do nothing.
    static constexpr struct xdg_toplevel_interface kToplevel{
        DestroyResource, IgnoreObject, IgnoreString, IgnoreString, ShowMenu, IgnoreSerial, Resize,
        IgnoreSize, IgnoreSize, Ignore, Ignore, SetFullScreen, UnsetFullScreen, Ignore};
    static void SetGeometry(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
    static void AckConfigure(wl_client*, wl_resource*, uint32_t) {}
    static void GetToplevel(wl_client* client, wl_resource* xdgSurface, uint32_t id)
    {
        Surface* surface = SurfaceOf(xdgSurface);
        wl_resource* toplevel = wl_resource_create(client, &xdg_toplevel_interface,
                                                   wl_resource_get_version(xdgSurface), id);
        // When the toplevel goes, the surface forgets it and its full-screen wish, so a toplevel
        // made later for the same surface is configured afresh at its next commit.
        wl_resource_set_implementation(toplevel, &kToplevel, surface, [](wl_resource* gone) {
            if (auto* shown = static_cast<Surface*>(wl_resource_get_user_data(gone))) {
                shown->toplevel = nullptr;
                shown->configured = false;
                shown->fullScreen = false;
            }
        });
        surface->toplevel = toplevel;
    }
    static void GetPopup(wl_client* client, wl_resource*, uint32_t id, wl_resource*, wl_resource*)
    {
        // No popups here: the tests open none.
        wl_resource* popup = wl_resource_create(client, &xdg_popup_interface, 1, id);
        wl_resource_set_implementation(popup, nullptr, nullptr, nullptr);
    }
    static constexpr struct xdg_surface_interface kXdgSurface{DestroyResource, GetToplevel, GetPopup,
                                                              SetGeometry, AckConfigure};
    static void GetXdgSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource* wlSurface)
    {
        Surface* surface = SurfaceOf(wlSurface);
        wl_resource* xdgSurface = wl_resource_create(client, &xdg_surface_interface,
                                                     wl_resource_get_version(shell), id);
        wl_resource_set_implementation(xdgSurface, &kXdgSurface, surface, [](wl_resource* gone) {
            if (auto* shown = static_cast<Surface*>(wl_resource_get_user_data(gone))) shown->xdgSurface = nullptr;
        });
        surface->xdgSurface = xdgSurface;
    }
    static void PositionerSet(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
    static void PositionerSetUint(wl_client*, wl_resource*, uint32_t) {}
    static void PositionerSetInt(wl_client*, wl_resource*, int32_t, int32_t) {}
    // xdg_positioner's requests, all ignored.
    static constexpr struct xdg_positioner_interface kPositioner{
        DestroyResource, PositionerSetInt, PositionerSet, PositionerSetUint, PositionerSetUint,
        PositionerSetUint, PositionerSetInt, Ignore, PositionerSetInt, PositionerSetUint};
    static void CreatePositioner(wl_client* client, wl_resource* shell, uint32_t id)
    {
        wl_resource* positioner = wl_resource_create(client, &xdg_positioner_interface,
                                                     wl_resource_get_version(shell), id);
        wl_resource_set_implementation(positioner, &kPositioner, nullptr, nullptr);
    }
    // No ping is ever sent, so a pong has nothing to answer.
    static void Pong(wl_client*, wl_resource*, uint32_t) {}
    static constexpr struct xdg_wm_base_interface kShell{DestroyResource, CreatePositioner, GetXdgSurface, Pong};
    static void BindShell(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* resource = wl_resource_create(client, &xdg_wm_base_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kShell, data, nullptr);
    }
};

FakeCompositor::State* FakeCompositor::State::SurfaceState(wl_resource* surface)
{
    return static_cast<State*>(SurfaceOf(surface)->owner);
}

// The socket name is passed to wl_display_add_socket; if the display or socket cannot be made, the
// object is left inert with a null display and no thread.
FakeCompositor::FakeCompositor(const std::string& name, std::string keymap, std::vector<Output> outputs)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.keymap = std::move(keymap);
    s.display = wl_display_create();
    if (s.display == nullptr || wl_display_add_socket(s.display, name.c_str()) != 0) {
        if (s.display != nullptr) wl_display_destroy(s.display);
        s.display = nullptr;
        return;
    }
    // The globals' versions cap what clients bind: seat 1, compositor 4, xdg-output 3.
    wl_global_create(s.display, &wl_seat_interface, 1, &s, State::BindSeat);
    wl_global_create(s.display, &wl_compositor_interface, 4, &s, State::BindCompositor);
    wl_global_create(s.display, &wl_subcompositor_interface, 1, &s, State::BindSubcompositor);
    wl_global_create(s.display, &wp_viewporter_interface, 1, &s, State::BindViewporter);
    wl_global_create(s.display, &zxdg_output_manager_v1_interface, 3, &s, State::BindXdgManager);
    wl_global_create(s.display, &xdg_wm_base_interface, 1, &s, State::BindShell);
    // The fractional-scale global exists only when some output has a preferred scale, so clients
    // see no such global otherwise.
    if (std::any_of(outputs.begin(), outputs.end(), [](const Output& output) { return output.preferred120 > 0; }))
        wl_global_create(s.display, &wp_fractional_scale_manager_v1_interface, 1, &s, State::BindFractionalScales);
    // shm support is what lets Apply read buffer sizes.
    wl_display_init_shm(s.display);
    s.logger = wl_display_add_protocol_logger(s.display, State::Logged, &s);
    for (const Output& output : outputs) s.Plug(output);
    // Non-blocking, as Woken expects.
    s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_loop* loop = wl_display_get_event_loop(s.display);
    s.wakeSource = wl_event_loop_add_fd(loop, s.wake, WL_EVENT_READABLE, State::Woken, &s);
    // The thread captures the State by reference; it stays in place because state_ owns it until
    // the destructor has joined the thread.
    s.thread = std::thread([&s, loop] {
        while (!s.stop) {
            wl_event_loop_dispatch(loop, 20);
            wl_display_flush_clients(s.display);
        }
    });
}

// Stops and joins the thread first, so the rest runs with no dispatch under way.
FakeCompositor::~FakeCompositor()
{
    State& s = *state_;
    if (s.display == nullptr) return;
    s.stop = true;
    s.thread.join();
    // Destroying the display does not free a source still in its loop.
    if (s.wakeSource != nullptr) wl_event_source_remove(s.wakeSource);
    // Disconnecting the clients destroys their resources and runs the destroy handlers while the
    // State is whole; any Held left is unhooked from its buffer before the list is freed.
    wl_display_destroy_clients(s.display);
    for (Held& h : s.held) wl_list_remove(&h.destroyed.link);
    s.held.clear();
    wl_protocol_logger_destroy(s.logger);
    wl_display_destroy(s.display);
    close(s.wake);
}

bool FakeCompositor::serving() const { return state_->display != nullptr; }

// The new text goes to each live keyboard and to keyboards made later. keymap is captured by
// reference, which holds because Run waits for the job.
void FakeCompositor::ChangeKeymap(std::string keymap)
{
    State& s = *state_;
    s.Run([&s, &keymap] {
        s.keymap = keymap;
        for (wl_resource* keyboard : s.keyboards) State::SendKeymap(keyboard, s.keymap);
    });
}

int FakeCompositor::keyboardsMade() const { return state_->keyboardsMade; }

// Matches by name, sends each binding the new geometry, mode, scale and logical size, then one
// done each. The preferred scale and full-screen sizes come from the first output, so they are
// resent whichever output changed.
void FakeCompositor::ChangeOutput(const Output& changed)
{
    State& s = *state_;
    s.Run([&s, &changed] {
        for (const auto& output : s.outputs) {
            if (output->monitor.name != changed.name) continue;
            output->monitor = changed;
            for (wl_resource* resource : output->outputs) State::SendOutput(*output, resource);
            for (const auto& [xdg, wlOutput] : output->xdgs) State::SendLogical(*output, xdg);
            for (wl_resource* resource : output->outputs) wl_output_send_done(resource);
        }
        if (s.Preferred120() > 0)
            for (wl_resource* scale : s.fractionalScales) wp_fractional_scale_v1_send_preferred_scale(scale, s.Preferred120());
        // Full-screen windows take the new logical size.
        for (const auto& surface : s.surfaces)
            if (surface->toplevel != nullptr && surface->xdgSurface != nullptr && surface->configured &&
                surface->fullScreen)
                s.Configure(*surface);
    });
}

// Makes a connected socket pair; the compositor's end becomes a client on the compositor's thread
// and the other end is returned, owned by the caller. On failure both ends are closed and -1 is
// returned.
int FakeCompositor::ClientSocket()
{
    State& s = *state_;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    bool made = false;
    s.Run([&s, &ends, &made] { made = wl_client_create(s.display, ends[0]) != nullptr; });
    if (!made) {
        close(ends[0]);
        close(ends[1]);
        return -1;
    }
    return ends[1];
}

// The new output goes last, so it never becomes the first.
void FakeCompositor::AddOutput(const Output& output)
{
    State& s = *state_;
    s.Run([&s, &output] { s.Plug(output); });
}

void FakeCompositor::RemoveOutput(const std::string& name)
{
    State& s = *state_;
    s.Run([&s, &name] {
        for (auto it = s.outputs.begin(); it != s.outputs.end(); ++it) {
            if ((*it)->monitor.name != name) continue;
            // Clients are told at once; the global itself stays until the
            // compositor ends, as they may still bind it meanwhile.
            wl_global_remove((*it)->global);
            // Cleared user data makes later requests and destroys on old bindings find no output,
            // and the cleared name keeps ChangeOutput and RemoveOutput from matching this entry
            // again.
            for (wl_resource* resource : (*it)->outputs) wl_resource_set_user_data(resource, nullptr);
            for (const auto& [xdg, wlOutput] : (*it)->xdgs) wl_resource_set_user_data(xdg, nullptr);
            (*it)->outputs.clear();
            (*it)->xdgs.clear();
            (*it)->monitor.name.clear();
        }
    });
}

// A copy made on the compositor's thread; without a layer surface its shown fields keep their
// defaults. framesWaiting and buffersHeld count across all surfaces, not the layer alone.
FakeCompositor::Layer FakeCompositor::layer() const
{
    State& s = *state_;
    Layer layer;
    s.Run([&s, &layer] {
        if (s.layer != nullptr) layer = s.layer->shown;
        layer.framesWaiting = static_cast<int>(s.frames.size());
        layer.buffersHeld = static_cast<int>(s.held.size());
    });
    return layer;
}

// Ending the hold releases every held buffer that no surface shows; shown ones stay held until
// replaced.
void FakeCompositor::HoldBuffers(bool hold)
{
    State& s = *state_;
    s.Run([&s, hold] {
        s.holdingBuffers = hold;
        if (hold) return;
        std::vector<wl_resource*> handBack;
        for (const Held& h : s.held)
            if (!s.Showing(h.buffer)) handBack.push_back(h.buffer);
        for (wl_resource* buffer : handBack) s.GiveBack(buffer);
    });
}

// Ending the hold answers every waiting callback at once.
void FakeCompositor::HoldFrames(bool hold)
{
    State& s = *state_;
    s.Run([&s, hold] {
        s.holdingFrames = hold;
        if (!hold) s.AnswerFrames();
    });
}

int FakeCompositor::roundTrips() const { return state_->syncs; }

// Compiles a keymap from xkbcommon's default rule names, none being given, and returns its text;
// empty if the context or keymap cannot be made.
std::string SystemKeymap()
{
    std::string text;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context != nullptr ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                            : nullptr;
    if (keymap != nullptr) {
        char* string = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (string != nullptr) text = string;
        std::free(string);
        xkb_keymap_unref(keymap);
    }
    if (context != nullptr) xkb_context_unref(context);
    return text;
}
