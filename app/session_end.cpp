#include "app/session_end.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <thread>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace app {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What a signal handler and an exit handler need, which only plain
// functions can be: the pipe's write end, and the save for a forced end.
// Set while a SessionEnd lives, by the thread that made it.
int gSignalPipe = -1;
struct sigaction gPrevious[std::size(kSignals)];
bool gTaken[std::size(kSignals)];
std::function<void()>* gForcedEndSave = nullptr;
std::thread::id gMainThread;
std::atomic<bool> gForcedEndSaved{false};

// The signal becomes a byte on the pipe; the event loop does the rest.
extern "C" void PassOn(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a byte that wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe, &byte, 1);
    errno = savedErrno;
}

}  // namespace

SessionEnd::SessionEnd(std::function<void()> close, std::function<void()> save) : close_(std::move(close))
{
    gMainThread = std::this_thread::get_id();
    gForcedEndSaved = false;
    gForcedEndSave = new std::function<void()>(save);
    static const bool exitHandler = std::atexit(SaveBeforeForcedEnd) == 0;
    (void)exitHandler;

#if QT_CONFIG(sessionmanager)
    // Logging out: the session manager asks every program to keep its data
    // now, and may end it afterwards without another word.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [save](QSessionManager&) { save(); });
#endif

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    gSignalPipe = ends[1];
    notifier_ = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::OnSignal);

    struct sigaction action {};
    action.sa_handler = PassOn;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
        gTaken[i] = gPrevious[i].sa_handler != SIG_IGN;
        if (gTaken[i]) ::sigaction(kSignals[i], &action, nullptr);
    }
}

SessionEnd::~SessionEnd()
{
    delete gForcedEndSave;
    gForcedEndSave = nullptr;
    if (notifier_ == nullptr) return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (gTaken[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    ::close(gSignalPipe);
    gSignalPipe = -1;
    const int readEnd = static_cast<int>(notifier_->socket());
    delete notifier_;
    ::close(readEnd);
}

void SessionEnd::OnSignal()
{
    char bytes[64];
    while (::read(static_cast<int>(notifier_->socket()), bytes, sizeof bytes) > 0) {
    }
    // As File, Exit: the main window closes and saves. A dialog open over
    // it runs a loop of its own, which must end too.
    close_();
    QCoreApplication::quit();
}

void SaveBeforeForcedEnd()
{
    if (gForcedEndSave == nullptr || std::this_thread::get_id() != gMainThread) return;
    if (gForcedEndSaved.exchange(true)) return;
    (*gForcedEndSave)();
}

}  // namespace app
