// The program ended from outside, as the user would end it: SIGINT, SIGTERM
// and SIGHUP (a desktop session ends its programs with SIGTERM), the session
// manager asking for the program's data, and a display connection that
// breaks.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace app {

class SettingsSave;

// Takes SIGINT, SIGTERM and SIGHUP for the program, unless it was started
// with them ignored: from now on such a signal only leaves a note for
// SessionEnd, which acts on it once the program can. Called first of all at
// start-up, so that a signal that comes while the program starts is not
// lost, nor ends the program before it has saved. Calling it again does
// nothing.
void TakeEndSignals();

class SessionEnd : public QObject {
    Q_OBJECT

public:
    // Made once Qt has started, and kept until the event loop has ended.
    // Until Ready, a signal closes the dialog that runs (the Welcome dialog,
    // a message box) as the user would, and is kept for Ready.
    SessionEnd();
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether a signal has come; the start-up opens no more dialogs then.
    bool Ending();

    // The program can end as the user ends it. From now on:
    // - a signal, and one that came before, closes the main window in the
    //   event loop through `close`, as File, Exit does, and the program then
    //   ends;
    // - the session manager's request to commit data runs save->Save();
    // - an end that Qt's platform forces when the display connection breaks
    //   saves too (SaveBeforeForcedEnd), whichever thread learns of it.
    // `save` may be null where there is nothing to save (the extras). The
    // bytes to save are kept ready each time the event loop waits, so every
    // change made while handling an event is among them.
    void Ready(std::function<void()> close, std::shared_ptr<SettingsSave> save);

private:
    void OnSignal();
    void End();

    std::function<void()> close_;
    bool ready_ = false;
    bool signalled_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

// Saves the settings of the SessionEnd that is Ready, at most once: on the
// main thread the settings as they stand, on any other the bytes kept for
// it, while the main thread runs on. A second caller waits until the first
// has saved. Qt's platforms end the program on their own when the display
// connection breaks: X11 with exit(), which runs the exit handler that
// SessionEnd installs, and Wayland with _exit() right after its last
// message, which the program's message handler passes on here, from
// whichever thread Qt says it.
void SaveBeforeForcedEnd();

}  // namespace app
