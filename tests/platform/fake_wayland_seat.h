// A Wayland compositor of the smallest kind, for tests: one seat with a
// keyboard, whose keyboard map the test sets and changes. It serves the
// socket `name` in $XDG_RUNTIME_DIR from a thread of its own.
#pragma once

#include <memory>
#include <string>

class FakeWaylandSeat {
public:
    FakeWaylandSeat(const std::string& name, std::string keymap);
    ~FakeWaylandSeat();
    FakeWaylandSeat(const FakeWaylandSeat&) = delete;
    FakeWaylandSeat& operator=(const FakeWaylandSeat&) = delete;

    bool serving() const;
    // Sends `keymap` to every keyboard bound now, as a compositor does when
    // the layout changes; returns once it is sent.
    void ChangeKeymap(std::string keymap);
    // How many keyboards clients have asked for so far.
    int keyboardsMade() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
