// Preloaded into a Qt program under test (LD_PRELOAD) to make a rare moment
// last: Qt's Wayland plugin handles the compositor's answer to a window's
// frame on an event thread of its own, and there it destroys the answer's
// object. Here that destruction first waits SLOW_FRAME_ANSWER_MS
// milliseconds (100 when unset), so whatever the main thread does to the
// window meanwhile meets an answer being handled. Everything else goes to
// libwayland-client as it is.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

struct wl_proxy;
extern "C" const char* wl_proxy_get_class(wl_proxy* proxy);

extern "C" void wl_proxy_destroy(wl_proxy* proxy)
{
    using Destroy = void (*)(wl_proxy*);
    static const Destroy real = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "wl_proxy_destroy"));
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    if (!mainThread && std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
        const char* ms = std::getenv("SLOW_FRAME_ANSWER_MS");
        ::usleep(static_cast<useconds_t>((ms != nullptr ? std::atoi(ms) : 100) * 1000));
    }
    real(proxy);
}
