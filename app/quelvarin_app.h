// The program's start-up: the settings file, the first-run Welcome check and
// the main window.
#pragma once

#include <QStringList>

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
    };

    // Loads the settings file, asks a first run's user to agree, checks a
    // file named on the command line and opens the main window.
    Start InitInstance(const QStringList& files);

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CMainFrame> frame_;
};

// The settings file settings.dat in the current directory. Loading fills
// render::Settings() and tells whether a readable file was found (a damaged
// one is reported on standard error and used as far as it goes); saving
// writes it from render::Settings() and runs only when the main window is
// closed.
bool LoadSettingsFile();
void SaveSettingsFile();

// Why a file named on the command line cannot be opened for reading, or an
// empty string when it can. Nothing is read from it.
QString CheckCommandLineFile(const QString& file);

}  // namespace app
