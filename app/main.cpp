// quelvarin: the monitor test-pattern generator's desktop program.
#include "app/command_line.h"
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
//
// The trial connection stays open until Qt has made its own: an X server
// whose last client disconnects resets itself, and a connection made during
// the reset fails, so closing it first would let Qt abort on a display that
// has no other client.
class DisplayProbe {
public:
    DisplayProbe() = default;
    ~DisplayProbe() { Close(); }
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;

    bool Reachable(int argc, char** argv);
    void Close()
    {
        if (connection_ != nullptr) XCloseDisplay(connection_);
        connection_ = nullptr;
    }

private:
    Display* connection_ = nullptr;
};

bool DisplayProbe::Reachable(int argc, char** argv)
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
    connection_ = XOpenDisplay(display);
    if (connection_ == nullptr) {
        std::fprintf(stderr,
                     "quelvarin: cannot open the display \"%s\" named in the DISPLAY variable.\n",
                     display);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    app::CommandLine commandLine = app::ParseCommandLine(argc, argv);
    switch (commandLine.action) {
    case app::CommandLine::Action::Help: std::fputs(app::HelpText().c_str(), stdout); return 0;
    case app::CommandLine::Action::Version: std::fputs(app::VersionText().c_str(), stdout); return 0;
    case app::CommandLine::Action::UsageError:
        std::fputs(app::UsageErrorText(commandLine.error).c_str(), stderr);
        return 2;
    case app::CommandLine::Action::Start: break;
    }
    // Qt sees only its own options; the program's are in commandLine.options.
    int qtArgc = static_cast<int>(commandLine.qtArguments.size()) - 1;
    char** qtArgv = commandLine.qtArguments.data();

    DisplayProbe probe;
    if (!probe.Reachable(qtArgc, qtArgv)) return 1;
    QApplication application(qtArgc, qtArgv);
    probe.Close();
    QApplication::setApplicationName(QStringLiteral("quelvarin"));
    app::CQuelvarinApp theApp;
    switch (theApp.InitInstance(commandLine.options)) {
    case app::CQuelvarinApp::Start::Declined: return 0;
    case app::CQuelvarinApp::Start::Failed: return 1;
    case app::CQuelvarinApp::Start::UsageError: return 2;
    case app::CQuelvarinApp::Start::Run: break;
    }
    return QApplication::exec();
}
