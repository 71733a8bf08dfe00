#include "app/start_watch.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace app {

StartWatch::StartWatch(int seconds) : thread_([this, seconds] { Watch(seconds); }) {}

void StartWatch::Connecting(const std::string& platform)
{
    const std::lock_guard lock(mutex_);
    if (platform.starts_with("wayland"))
        what_ = "the Wayland compositor";
    else if (platform.starts_with("xcb"))
        what_ = "the X server";
}

void StartWatch::Connected()
{
    {
        const std::lock_guard lock(mutex_);
        connected_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StartWatch::Watch(int seconds)
{
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return connected_; })) return;
    std::fprintf(stderr, "quelvarin: no display: %s does not answer (no reply in %d seconds).\n", what_.c_str(),
                 seconds);
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace app
