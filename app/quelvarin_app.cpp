#include "app/quelvarin_app.h"

#include "app/dialogs.h"
#include "app/main_frame.h"

#include <QGuiApplication>
#include <QScreen>

namespace app {

CQuelvarinApp::CQuelvarinApp() = default;
CQuelvarinApp::~CQuelvarinApp() = default;

bool CQuelvarinApp::InitInstance()
{
    // Without a readable settings file this is a first run, and a user who
    // does not agree ends the program before any window opens.
    if (!LoadSettingsFile() && !RunWelcomeDialog(nullptr)) return false;

    frame_ = std::make_unique<CMainFrame>(QGuiApplication::primaryScreen(), SaveSettingsFile);
    frame_->show();
    return true;
}

bool LoadSettingsFile()
{
    // TODO(settings): load settings.dat into render::Settings() with the
    // settings file codec once it is in the build.
    return false;
}

void SaveSettingsFile()
{
    // TODO(settings): save render::Settings() to settings.dat with the
    // settings file codec once it is in the build.
}

}  // namespace app
