// The program's start-up: the settings file, the first-run Welcome check and
// the main window.
#pragma once

#include "app/command_line.h"
#include "settings/settings_file.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class CMainFrame;
class SessionEnd;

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
    // and, when asked, the full-screen window once the main window shows.
    // With --extra it opens only the extra's full-screen window, and touches
    // no settings file.
    Start InitInstance(const StartOptions& options);

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<SessionEnd> sessionEnd_;  // gone before the frame
};

// Where settings.dat lies: in the current directory, or with
// `userSettings` in $XDG_CONFIG_HOME/quelvarin/ (~/.config/quelvarin/ when
// that is unset or not an absolute path).
std::filesystem::path SettingsFilePath(bool userSettings);

// What a start found of the settings file: a readable one (perhaps damaged,
// which is reported on standard error and used as far as it goes), none (a
// first run), one on a way that another user may have laid, which is not
// read and is not to be saved either (reported on standard error), or one
// that is there but cannot be read, which is kept as it is (reported on
// standard error at start, and again when the main window closes).
enum class SettingsFound { Yes, No, Refused, Unreadable };

// Loading fills render::Settings(); saving writes `bytes`, which
// settings::SettingsFileBytes made from render::Settings(), making missing
// folders on the way (mode 0700), and runs only when the main window is
// closed (or the program is ended from outside: SessionEnd), on any thread.
// Both say on standard error what went wrong. `folder` is Folder::Own for
// --user-settings. `why`, when given, is set to the reason an unreadable
// file was not read. `damaged`, when given, is set to a file that could not
// be decoded whole, which the save given it keeps beside before it saves
// over it (the start-up line says where).
SettingsFound LoadSettingsFile(const std::filesystem::path& file, settings::Folder folder,
                               std::string* why = nullptr, std::optional<settings::DamagedFile>* damaged = nullptr);
void SaveSettingsFile(const std::filesystem::path& file, settings::Folder folder,
                      const std::vector<std::uint8_t>& bytes, const settings::DamagedFile* damaged = nullptr);

// Why a file named on the command line cannot be opened for reading, or an
// empty string when it can. Nothing is read from it.
QString CheckCommandLineFile(const QString& file);

// Tells the user in a message box that `file` does not open, and why; returns
// once the box is closed. A program started from the desktop's menu has no
// terminal for the line on standard error.
void ReportFileError(const QString& file, const QString& problem);

}  // namespace app
