// The program's start-up: the settings file, the first-run Welcome check and
// the main window.
#pragma once

#include "app/command_line.h"

#include <QString>

#include <filesystem>
#include <memory>

namespace app {

class CMainFrame;

class CQuelvarinApp {
public:
    CQuelvarinApp();
    ~CQuelvarinApp();

    enum class Start {
        Run,       // the main window is open
        Declined,  // a first run's user did not agree: end quietly, status 0
        Failed,    // a file named on the command line does not open: status 1
        UsageError,  // --screen names no monitor: status 2, reported on standard error
    };

    // Finds the monitor, loads the settings file, asks a first run's user to
    // agree, checks a file named on the command line, opens the main window
    // and, when asked, the full-screen window.
    Start InitInstance(const StartOptions& options);

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CMainFrame> frame_;
};

// Where settings.dat lies: in the current directory, or with
// `userSettings` in $XDG_CONFIG_HOME/quelvarin/ (~/.config/quelvarin/ when
// that is unset or not an absolute path).
std::filesystem::path SettingsFilePath(bool userSettings);

// Loading fills render::Settings() and tells whether a readable file was
// found (a damaged one is reported on standard error and used as far as it
// goes); saving writes it from render::Settings(), creating its folder when
// needed, and runs only when the main window is closed.
bool LoadSettingsFile(const std::filesystem::path& file);
void SaveSettingsFile(const std::filesystem::path& file);

// Why a file named on the command line cannot be opened for reading, or an
// empty string when it can. Nothing is read from it.
QString CheckCommandLineFile(const QString& file);

// Tells the user in a message box that `file` does not open, and why; returns
// once the box is closed. A program started from the desktop's menu has no
// terminal for the line on standard error.
void ReportFileError(const QString& file, const QString& problem);

}  // namespace app
