#include "app/platform/screen_grab.h"

namespace app {

std::unique_ptr<GrabRoute> FindGrabRoute(QScreen& screen, std::string& tried)
{
    struct Route {
        const char* name;
        std::unique_ptr<GrabRoute> (*make)(QScreen&, std::string&);
    };
    const Route routes[] = {
        {"X11's root window", X11GrabRoute},
    };
    tried.clear();
    for (const Route& route : routes) {
        std::string why;
        if (auto found = route.make(screen, why)) return found;
        tried += (tried.empty() ? "" : "; ") + std::string(route.name) + " (" + why + ")";
    }
    return nullptr;
}

}  // namespace app
