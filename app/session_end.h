// The program ended from outside, as the user would end it: SIGINT, SIGTERM
// and SIGHUP (a desktop session ends its programs with SIGTERM), the session
// manager asking for the program's data, and a display connection that
// breaks.
#pragma once

#include <QObject>

#include <functional>

class QSessionManager;
class QSocketNotifier;

namespace app {

class SessionEnd : public QObject {
    Q_OBJECT

public:
    // While it lives (the main window is open):
    // - SIGINT, SIGTERM and SIGHUP, unless the program was started with them
    //   ignored, close the main window in the event loop through `close`, as
    //   File, Exit does, and the program then ends;
    // - the session manager's request to commit data runs `save`;
    // - so does an end that Qt's platform forces when the display connection
    //   breaks, while the program still runs code of its own (see
    //   SaveBeforeForcedEnd).
    SessionEnd(std::function<void()> close, std::function<void()> save);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    void OnSignal();

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
};

// Runs the save of the SessionEnd that lives, at most once, when called on
// the thread that made it. Qt's platforms end the program on their own when
// the display connection breaks: X11 with exit(), which runs the exit
// handler that SessionEnd installs, and Wayland with _exit() right after its
// last message, which the program's message handler passes on here.
void SaveBeforeForcedEnd();

}  // namespace app
