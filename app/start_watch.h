// A bound on the time Qt takes to connect to the display.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace app {

// A display that takes the connection but never answers (a compositor's
// socket in WAYLAND_SOCKET whose other end is silent or sends garbage)
// would hold Qt's start for ever, with no word. While a StartWatch waits,
// a thread of its own ends the program with one line on standard error and
// exit status 1 once `seconds` have passed. Nothing has been loaded or
// opened by then that an exit must put right.
class StartWatch {
public:
    explicit StartWatch(int seconds = 10);
    ~StartWatch() { Connected(); }
    StartWatch(const StartWatch&) = delete;
    StartWatch& operator=(const StartWatch&) = delete;

    // What is being waited for: the platform Qt is to load now, as
    // QT_QPA_PLATFORM names it ("wayland", "xcb", ...).
    void Connecting(const std::string& platform);
    // Qt has connected: the watch ends.
    void Connected();

private:
    void Watch(int seconds);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    std::string what_ = "the display";
    std::thread thread_;
};

}  // namespace app
