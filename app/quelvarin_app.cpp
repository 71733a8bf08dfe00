#include "app/quelvarin_app.h"

#include "app/app_title.h"
#include "app/dialogs/dialogs.h"
#include "app/main_frame.h"
#include "app/program_icon.h"
#include "app/quelvarin_view.h"
#include "render/display_settings.h"
#include "settings/settings_file.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

CQuelvarinApp::CQuelvarinApp() = default;
CQuelvarinApp::~CQuelvarinApp() = default;

CQuelvarinApp::Start CQuelvarinApp::InitInstance(const StartOptions& options)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!options.screen.empty()) {
        std::string error;
        screen = FindScreen(options.screen, error);
        if (screen == nullptr) {
            std::fputs(UsageErrorText(error).c_str(), stderr);
            return Start::UsageError;
        }
    }
    // Every window shows the program's icon, the first run's Welcome dialog
    // included, and the dialogs show it beside their text.
    QApplication::setWindowIcon(ProgramIcon());

    const std::filesystem::path settingsFile = SettingsFilePath(options.userSettings);
    auto save = [settingsFile] { SaveSettingsFile(settingsFile); };

    // Without a readable settings file this is a first run, and a user who
    // does not agree ends the program before any window opens.
    if (!LoadSettingsFile(settingsFile) && !RunWelcomeDialog(nullptr)) return Start::Declined;
    if (options.pattern) render::Settings().pattern = *options.pattern;

    // A document named on the command line must open; nothing is read from
    // it. When it does not, start-up ends as if the new main window had been
    // closed again at once, which saves the settings.
    if (options.file) {
        const QString file = QString::fromLocal8Bit(options.file->c_str());
        const QString problem = CheckCommandLineFile(file);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "quelvarin: cannot open %s: %s\n", options.file->c_str(),
                         problem.toLocal8Bit().constData());
            ReportFileError(file, problem);
            save();
            return Start::Failed;
        }
    }

    frame_ = std::make_unique<CMainFrame>(screen, save);
    frame_->show();
    if (options.everyScreen) {
        frame_->view()->OpenFullScreenOnEveryMonitor();
    } else if (options.fullScreen) {
        frame_->view()->OpenFullScreen();
    }
    return Start::Run;
}

std::filesystem::path SettingsFilePath(bool userSettings)
{
    if (!userSettings) return settings::kSettingsFileName;
    std::filesystem::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
        }
        config = std::filesystem::path(home) / ".config";
    }
    return config / "quelvarin" / settings::kSettingsFileName;
}

bool LoadSettingsFile(const std::filesystem::path& file)
{
    const settings::LoadResult result = settings::LoadSettings(file, render::Settings());
    if (result.status == settings::LoadResult::Status::Damaged)
        std::fprintf(stderr, "quelvarin: %s\n", result.message.c_str());
    return result.status != settings::LoadResult::Status::FirstRun;
}

void SaveSettingsFile(const std::filesystem::path& file)
{
    if (const std::filesystem::path folder = file.parent_path(); !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "quelvarin: cannot create the folder %s: %s\n",
                         folder.c_str(), error.message().c_str());
            return;
        }
    }
    const settings::SaveResult result = settings::SaveSettings(file, render::Settings());
    if (result.status == settings::SaveResult::Status::NotWritten)
        std::fprintf(stderr, "quelvarin: the settings were not saved: %s\n", result.reason.c_str());
}

void ReportFileError(const QString& file, const QString& problem)
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle),
                    QStringLiteral("Cannot open %1: %2.").arg(file, problem), QMessageBox::Ok);
    box.exec();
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
