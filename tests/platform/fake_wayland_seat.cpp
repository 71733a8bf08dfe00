/*
 * Runs a one-seat Wayland compositor on its own thread, offering only a keyboard and handing each
 * keyboard the current keymap text through a memfd. The constructor opens the socket, creates the
 * seat global and an eventfd watched by the event loop, then starts a thread that dispatches that
 * loop until stop is set. ChangeKeymap stores new text under the mutex, writes the eventfd and
 * blocks until Woken, on the loop thread, has resent it to every bound keyboard and cleared
 * pending.
 */
#include "fake_wayland_seat.h"

#include <wayland-server.h>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

struct FakeWaylandSeat::State {
    wl_display* display = nullptr;
    wl_global* seat = nullptr;
    int wake = -1;  // an eventfd: a new keymap waits to be sent
    wl_event_source* wakeSource = nullptr;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable sent;
    std::string keymap;
    bool pending = false;
    std::vector<wl_resource*> keyboards;
    std::atomic<int> keyboardsMade{0};

    static void SendKeymap(wl_resource* keyboard, const std::string& text)
    {
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0) return;
        // The text ends with a NUL byte, as compositors send it.
        if (write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1))
            wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                    static_cast<uint32_t>(text.size() + 1));
        close(fd);
    }

    static void KeyboardGone(wl_resource* resource)
    {
        auto* self = static_cast<State*>(wl_resource_get_user_data(resource));
        // Dropping the resource here keeps Woken from sending to a keyboard the client has
        // destroyed.
        std::erase(self->keyboards, resource);
    }

    static void GetPointer(wl_client*, wl_resource*, uint32_t) {}
    static void GetTouch(wl_client*, wl_resource*, uint32_t) {}
    static void Release(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    static void GetKeyboard(wl_client* client, wl_resource* seat, uint32_t id)
    {
        auto* self = static_cast<State*>(wl_resource_get_user_data(seat));
        wl_resource* keyboard =
            wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
        // No requests are handled; KeyboardGone removes the keyboard from the list when its
        // resource is destroyed.
        wl_resource_set_implementation(keyboard, nullptr, self, KeyboardGone);
        self->keyboards.push_back(keyboard);
        ++self->keyboardsMade;
        // The lock is needed because ChangeKeymap may replace keymap from another thread while
        // this runs on the loop thread.
        std::lock_guard lock(self->mutex);
        SendKeymap(keyboard, self->keymap);
    }

    // The handlers follow the seat's request order: get_pointer, get_keyboard, get_touch, release.
    static constexpr struct wl_seat_interface kSeat{GetPointer, GetKeyboard, GetTouch, Release};

    static void BindSeat(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &kSeat, data, nullptr);
        wl_seat_send_capabilities(seat, WL_SEAT_CAPABILITY_KEYBOARD);
    }

    static int Woken(int fd, uint32_t, void* data)
    {
        auto* self = static_cast<State*>(data);
        uint64_t count = 0;
        // Reading resets the eventfd counter, so several writes before one dispatch cause a single
        // resend; the descriptor is non-blocking, so an empty read returns at once.
        if (read(fd, &count, sizeof count) < 0) return 0;
        std::lock_guard lock(self->mutex);
        for (wl_resource* keyboard : self->keyboards) SendKeymap(keyboard, self->keymap);
        // Flushing here puts the keymaps on the wire before ChangeKeymap is released.
        wl_display_flush_clients(self->display);
        self->pending = false;
        self->sent.notify_all();
        return 0;
    }
};

FakeWaylandSeat::FakeWaylandSeat(const std::string& name, std::string keymap)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.keymap = std::move(keymap);
    s.display = wl_display_create();
    // On failure display stays null, so serving() reports false and the destructor does nothing.
    if (s.display == nullptr || wl_display_add_socket(s.display, name.c_str()) != 0) {
        if (s.display != nullptr) wl_display_destroy(s.display);
        s.display = nullptr;
        return;
    }
    s.seat = wl_global_create(s.display, &wl_seat_interface, 1, &s, State::BindSeat);
    s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wl_event_loop* loop = wl_display_get_event_loop(s.display);
    s.wakeSource = wl_event_loop_add_fd(loop, s.wake, WL_EVENT_READABLE, State::Woken, &s);
    s.thread = std::thread([&s, loop] {
        while (!s.stop) {
            // The 20 ms timeout lets the loop see stop soon after it is set, even with no client
            // activity.
            wl_event_loop_dispatch(loop, 20);
            wl_display_flush_clients(s.display);
        }
    });
}

FakeWaylandSeat::~FakeWaylandSeat()
{
    State& s = *state_;
    if (s.display == nullptr) return;
    s.stop = true;
    // The thread must finish before the display and its loop are torn down beneath it.
    s.thread.join();
    // Destroying the display does not free a source still in its loop.
    if (s.wakeSource != nullptr) wl_event_source_remove(s.wakeSource);
    wl_display_destroy_clients(s.display);
    wl_display_destroy(s.display);
    close(s.wake);
}

bool FakeWaylandSeat::serving() const { return state_->display != nullptr; }

void FakeWaylandSeat::ChangeKeymap(std::string keymap)
{
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.keymap = std::move(keymap);
    s.pending = true;
    const uint64_t one = 1;
    // If the wake cannot be written, no resend will come, so waiting would block forever.
    if (write(s.wake, &one, sizeof one) != sizeof one) return;
    // The wait releases the mutex, which lets Woken take it and send the new keymap.
    s.sent.wait(lock, [&s] { return !s.pending; });
}

int FakeWaylandSeat::keyboardsMade() const { return state_->keyboardsMade; }
