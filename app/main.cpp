// quelvarin: the monitor test-pattern generator's desktop program.
#include "app/quelvarin_app.h"

#include <QApplication>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt aborts, leaving a core dump, when it cannot reach the X display. Try it
// first and say plainly what is wrong. Other platforms (offscreen, Wayland)
// are left to Qt.
bool DisplayReachable(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
    const bool x11 = platform == nullptr || *platform == '\0' || std::strncmp(platform, "xcb", 3) == 0;
    if (!x11) return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && platform == nullptr && wayland != nullptr &&
        *wayland != '\0')
        return true;  // Qt picks Wayland itself
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr,
                     "quelvarin: no display: the DISPLAY variable is not set. Start the program "
                     "on a desktop, or set DISPLAY (or QT_QPA_PLATFORM) to say where it shows.\n");
        return false;
    }
    Display* connection = XOpenDisplay(display);
    if (connection == nullptr) {
        std::fprintf(stderr,
                     "quelvarin: cannot open the display \"%s\" named in the DISPLAY variable.\n",
                     display);
        return false;
    }
    XCloseDisplay(connection);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!DisplayReachable(argc, argv)) return 1;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvarin"));
    app::CQuelvarinApp theApp;
    switch (theApp.InitInstance(QApplication::arguments().mid(1))) {
    case app::CQuelvarinApp::Start::Declined: return 0;
    case app::CQuelvarinApp::Start::Failed: return 1;
    case app::CQuelvarinApp::Start::Run: break;
    }
    return QApplication::exec();
}
