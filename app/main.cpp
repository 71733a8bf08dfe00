// quelvarin: the monitor test-pattern generator's desktop program.
#include "app/check_run.h"
#include "app/command_line.h"
#include "app/qt_messages.h"
#include "app/quelvarin_app.h"
#include "app/session_end.h"
#include "app/start_watch.h"
#include "app/platform/window_system.h"
#include "messages/standard_output.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    app::CommandLine commandLine = app::ParseCommandLine(argc, argv);
    switch (commandLine.action) {
    case app::CommandLine::Action::Help:
        std::fputs(app::HelpText().c_str(), stdout);
        return messages::FinishStandardOutput("quelvarin");
    case app::CommandLine::Action::Version:
        std::fputs(app::VersionText().c_str(), stdout);
        return messages::FinishStandardOutput("quelvarin");
    case app::CommandLine::Action::UsageError:
        std::fputs(app::UsageErrorText(commandLine.error).c_str(), stderr);
        return 2;
    case app::CommandLine::Action::Start: break;
    }
    // First of all, before Qt starts threads of its own: a signal from now on
    // waits until the program can end as the user would end it, saving what
    // it is to save (--pattern), instead of ending it at once.
    app::TakeEndSignals();
    app::StartWatch startWatch;
    // Qt sees only its own options; the program's are in commandLine.options.
    int qtArgc = static_cast<int>(commandLine.qtArguments.size()) - 1;
    char** qtArgv = commandLine.qtArguments.data();

    app::DisplayChoice display;
    switch (display.Choose(qtArgc, qtArgv)) {
    case app::DisplayChoice::Result::Ready: break;
    case app::DisplayChoice::Result::NoDisplay: return 1;
    case app::DisplayChoice::Result::BadArgument: return 2;
    }
    // The display choice left the platform Qt is to load here.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM")) startWatch.Connecting(platform);
    app::InstallQtMessageHandler();
    QApplication application(qtArgc, qtArgv);
    startWatch.Connected();
    display.Close();
    app::QtStarted();
    QApplication::setApplicationName(QStringLiteral("quelvarin"));
    // The id of the desktop entry (quelvarin.desktop) and of the AppStream
    // metainfo: Wayland compositors find the window's icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvarin"));
    if (commandLine.options.check) return app::RunCheck(commandLine.options);
    app::CQuelvarinApp theApp;
    switch (theApp.InitInstance(commandLine.options)) {
    case app::CQuelvarinApp::Start::Declined: return 0;
    case app::CQuelvarinApp::Start::Failed: return 1;
    case app::CQuelvarinApp::Start::UsageError: return 2;
    case app::CQuelvarinApp::Start::Run: break;
    }
    return QApplication::exec();
}
