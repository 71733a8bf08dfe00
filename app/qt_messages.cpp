#include "app/qt_messages.h"

#include "app/session_end.h"
#include "messages/quoted.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

namespace app {
namespace {

// Qt's messages while it starts, at most this many bytes of them.
constexpr std::size_t kHeldBack = 2000;

// Messages after which Qt's platforms end the program at once: the Wayland
// connection broke (_exit, which runs no exit handler), or the X11 one did
// (exit).
constexpr std::string_view kLastWords[] = {
    "The Wayland connection broke",
    "The Wayland connection experienced a fatal error",
    "The X11 connection broke",
};

bool IsLastWord(const QString& message)
{
    for (const std::string_view words : kLastWords)
        if (message.startsWith(QLatin1String(words.data(), qsizetype(words.size())))) return true;
    return false;
}

// A message handler is a plain function, so what it keeps lives here. It
// is never destroyed: Qt may send messages, and the program may exit, while
// other static objects are being destroyed.
struct StartUp {
    std::mutex mutex;
    bool starting = true;
    bool displayGone = false;  // the display went away, and one line said so
    std::string warnings;  // Printable lines, each ending with '\n'
};
StartUp& TheStartUp()
{
    static StartUp& startUp = *new StartUp;
    return startUp;
}

// Qt's reasons for the one line: the messages it gave while starting, or
// else its fatal message, on one line.
std::string Reasons(const std::string& warnings, const std::string& fatal)
{
    std::string reasons = warnings.empty() ? fatal : warnings;
    while (!reasons.empty() && reasons.back() == '\n') reasons.pop_back();
    for (std::size_t at = reasons.find('\n'); at != std::string::npos; at = reasons.find('\n', at))
        reasons.replace(at, 1, "; ");
    return reasons;
}

void EndStart(const std::string& fatal)
{
    StartUp& s = TheStartUp();
    std::fprintf(stderr, "quelvarin: Qt could not start: %s\n", Reasons(s.warnings, fatal).c_str());
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    std::string text = qFormatLogMessage(type, context, message).toStdString();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::string line = messages::Printable(text);
    StartUp& s = TheStartUp();
    std::unique_lock lock(s.mutex);
    if (s.starting) {
        if (type == QtFatalMsg) {
            EndStart(messages::Printable(text.substr(0, text.find('\n'))));
            std::fflush(stderr);
            // Nothing has been loaded or opened that an exit must put right,
            // and Qt is half made: leave at once.
            ::_exit(1);
        }
        if (s.warnings.size() < kHeldBack) s.warnings += line.substr(0, kHeldBack) + "\n";
        if (IsLastWord(message)) {
            EndStart("");
            std::fflush(stderr);
            s.starting = false;  // Qt leaves now; nothing more is held back
            s.warnings.clear();
        }
        return;
    }
    if (IsLastWord(message)) {
        // Qt may say so from more than one thread: one line is enough.
        if (!s.displayGone) std::fprintf(stderr, "quelvarin: the display went away: %s\n", line.c_str());
        s.displayGone = true;
        std::fflush(stderr);
        lock.unlock();
        // Qt ends the program as soon as this returns.
        SaveBeforeForcedEnd();
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

void InstallQtMessageHandler()
{
    qInstallMessageHandler(Handler);
    // Qt's platforms end the program themselves on some failures (the X11
    // connection broke): then too, one line says why.
    std::atexit([] {
        StartUp& s = TheStartUp();
        std::unique_lock lock(s.mutex);
        if (s.starting) EndStart("the display went away");
    });
}

void QtStarted()
{
    StartUp& s = TheStartUp();
    std::unique_lock lock(s.mutex);
    s.starting = false;
    std::fputs(s.warnings.c_str(), stderr);
    s.warnings.clear();
}

}  // namespace app
