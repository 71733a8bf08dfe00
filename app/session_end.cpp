#include "app/session_end.h"

#include "app/settings_save.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace app {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The pipe that a signal leaves its note in, made once for the process: a
// signal handler can only write to a descriptor.
int gSignalPipe[2] = {-1, -1};

// The signal becomes a byte on the pipe; SessionEnd does the rest.
extern "C" void PassOn(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a byte that wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

// What a forced end needs, which plain functions (an exit handler, Qt's
// message handler) reach: the save of the SessionEnd that is Ready. It is
// never destroyed, as a forced end may come while the program exits.
struct ForcedEnd {
    std::mutex mutex;  // guards everything here, and is held while saving
    std::shared_ptr<SettingsSave> save;
    std::thread::id mainThread;
    bool saved = false;
};
ForcedEnd& TheForcedEnd()
{
    static ForcedEnd& forcedEnd = *new ForcedEnd;
    return forcedEnd;
}

// Reads every note the pipe holds; whether there was one.
bool DrainSignalPipe()
{
    char bytes[64];
    bool any = false;
    while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

}  // namespace

void TakeEndSignals()
{
    if (gSignalPipe[0] >= 0) return;
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gSignalPipe[0] = gSignalPipe[1] = -1;
        return;  // the signals end the program as they would any other
    }
    struct sigaction action {};
    action.sa_handler = PassOn;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        struct sigaction previous {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) ::sigaction(signal, &action, nullptr);
    }
}

SessionEnd::SessionEnd()
{
    TakeEndSignals();
    if (gSignalPipe[0] < 0) return;
    notifier_ = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::OnSignal);
}

SessionEnd::~SessionEnd()
{
    ForcedEnd& forcedEnd = TheForcedEnd();
    const std::lock_guard lock(forcedEnd.mutex);
    forcedEnd.save.reset();
}

bool SessionEnd::Ending()
{
    if (gSignalPipe[0] >= 0 && DrainSignalPipe()) signalled_ = true;
    return signalled_;
}

void SessionEnd::Ready(std::function<void()> close, std::shared_ptr<SettingsSave> save)
{
    close_ = std::move(close);
    ready_ = true;
    if (save != nullptr) {
        save->Keep();
        // Every change comes from an event that the main thread handles;
        // once the events at hand are handled, the loop waits.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [save] { save->Keep(); });
#if QT_CONFIG(sessionmanager)
        // Logging out: the session manager asks every program to keep its
        // data now, and may end it afterwards without another word.
        connect(qApp, &QGuiApplication::commitDataRequest, this, [save](QSessionManager&) { save->Save(); });
#endif
        ForcedEnd& forcedEnd = TheForcedEnd();
        const std::lock_guard lock(forcedEnd.mutex);
        forcedEnd.save = std::move(save);
        forcedEnd.mainThread = std::this_thread::get_id();
        forcedEnd.saved = false;
        static const bool exitHandler = std::atexit(SaveBeforeForcedEnd) == 0;
        (void)exitHandler;
    }
    // A signal that came while the program started ends it now, in the
    // event loop.
    if (Ending()) QMetaObject::invokeMethod(this, &SessionEnd::End, Qt::QueuedConnection);
}

void SessionEnd::OnSignal()
{
    DrainSignalPipe();
    signalled_ = true;
    if (ready_) {
        End();
        return;
    }
    // A dialog of the start-up: it closes as when the user closes it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
}

void SessionEnd::End()
{
    // As File, Exit: the main window closes and saves. A dialog open over
    // it runs a loop of its own, which must end too.
    close_();
    QCoreApplication::quit();
}

void SaveBeforeForcedEnd()
{
    ForcedEnd& forcedEnd = TheForcedEnd();
    const std::lock_guard lock(forcedEnd.mutex);
    if (forcedEnd.save == nullptr || forcedEnd.saved) return;
    forcedEnd.saved = true;
    if (std::this_thread::get_id() == forcedEnd.mainThread) {
        forcedEnd.save->Save();
    } else {
        forcedEnd.save->SaveKept();
    }
}

}  // namespace app
