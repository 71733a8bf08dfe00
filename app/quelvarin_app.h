// The program's start-up: the settings file, the first-run Welcome check and
// the main window.
#pragma once

#include <memory>

namespace app {

class CMainFrame;

class CQuelvarinApp {
public:
    CQuelvarinApp();
    ~CQuelvarinApp();

    // Loads the settings file, asks a first run's user to agree, and opens
    // the main window. False ends the program before any window exists.
    bool InitInstance();

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<CMainFrame> frame_;
};

// The settings file settings.dat in the current directory. Loading fills
// render::Settings() and tells whether a readable file was found; saving
// writes it from render::Settings() and runs only when the user closes the
// main window.
bool LoadSettingsFile();
void SaveSettingsFile();

}  // namespace app
