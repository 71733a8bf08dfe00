#include "app/quelvarin_app.h"

#include "app/dialogs.h"
#include "app/main_frame.h"
#include "render/display_settings.h"
#include "settings/settings_file.h"

#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

CQuelvarinApp::CQuelvarinApp() = default;
CQuelvarinApp::~CQuelvarinApp() = default;

CQuelvarinApp::Start CQuelvarinApp::InitInstance(const QStringList& files)
{
    // Without a readable settings file this is a first run, and a user who
    // does not agree ends the program before any window opens.
    if (!LoadSettingsFile() && !RunWelcomeDialog(nullptr)) return Start::Declined;

    // A document named on the command line must open; nothing is read from
    // it. When it does not, start-up ends as if the new main window had been
    // closed again at once, which saves the settings.
    for (const QString& file : files) {
        const QString problem = CheckCommandLineFile(file);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "quelvarin: cannot open %s: %s\n", file.toLocal8Bit().constData(),
                         problem.toLocal8Bit().constData());
            SaveSettingsFile();
            return Start::Failed;
        }
    }

    frame_ = std::make_unique<CMainFrame>(QGuiApplication::primaryScreen(), SaveSettingsFile);
    frame_->show();
    return Start::Run;
}

bool LoadSettingsFile()
{
    const settings::LoadResult result =
        settings::LoadSettings(settings::kSettingsFileName, render::Settings());
    if (result.status == settings::LoadResult::Status::Damaged)
        std::fprintf(stderr, "quelvarin: %s\n", result.message.c_str());
    return result.status != settings::LoadResult::Status::FirstRun;
}

void SaveSettingsFile()
{
    const settings::SaveResult result = settings::SaveSettings(settings::kSettingsFileName, render::Settings());
    if (result.status == settings::SaveResult::Status::NotWritten)
        std::fprintf(stderr, "quelvarin: the settings were not saved: %s\n", result.reason.c_str());
}

QString CheckCommandLineFile(const QString& file)
{
    const QByteArray path = file.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return directory ? QStringLiteral("it is a folder") : QString();
}

}  // namespace app
