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
    // TODO(settings): not in the build yet. Once it is:
    //   const auto result = settings::LoadSettings(settings::kSettingsFileName, render::Settings());
    //   return result.status != settings::LoadResult::Status::FirstRun;
    // (with a Damaged result's message written to standard error).
    return false;
}

void SaveSettingsFile()
{
    // TODO(settings): not in the build yet. Once it is:
    //   settings::SaveSettings(settings::kSettingsFileName, render::Settings());
}

}  // namespace app
