#include "app/quelvarin_app.h"

#include "app/app_title.h"
#include "app/dialogs/dialogs.h"
#include "app/extra_wnd.h"
#include "app/first_shown.h"
#include "app/main_frame.h"
#include "app/program_icon.h"
#include "app/quelvarin_view.h"
#include "app/session_end.h"
#include "app/settings_save.h"
#include "messages/quoted.h"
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
#include <functional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

CQuelvarinApp::CQuelvarinApp() = default;
CQuelvarinApp::~CQuelvarinApp()
{
    sessionEnd_.reset();
}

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
    sessionEnd_ = std::make_unique<SessionEnd>();

    // An extra is a tool beside the patterns: it reads no settings, asks
    // nothing of a first run and saves nothing.
    if (options.extra) {
        ExtraWnd::Open(screen, render::ExtraView{*options.extra, 0, {}});
        sessionEnd_->Ready([] {}, nullptr);
        return Start::Run;
    }

    const std::filesystem::path settingsFile = SettingsFilePath(options.userSettings);
    const settings::Folder folder = options.userSettings ? settings::Folder::Own : settings::Folder::Any;
    std::string unreadable;
    std::optional<settings::DamagedFile> damaged;
    const SettingsFound found = LoadSettingsFile(settingsFile, folder, &unreadable, &damaged);
    // A settings file that another user may have laid out for the program is
    // neither read nor written. One that cannot be read is kept as it is:
    // the user's settings may be in it. One that could not be decoded is
    // kept beside before the first save over it.
    // The save may run on another thread than this one (SessionEnd), so it
    // works on the bytes to write alone.
    SettingsSave::Write write = [settingsFile, folder, damaged](const SettingsSave::Bytes& bytes) {
        SaveSettingsFile(settingsFile, folder, bytes, damaged ? &*damaged : nullptr);
    };
    if (found == SettingsFound::Refused) write = [](const SettingsSave::Bytes&) {};
    if (found == SettingsFound::Unreadable) {
        write = [unreadable](const SettingsSave::Bytes&) {
            std::fprintf(stderr, "quelvarin: the settings were not saved: %s\n",
                         messages::Printable(unreadable).c_str());
        };
    }
    const auto settingsSave = std::make_shared<SettingsSave>(write);
    const std::function<void()> save = [settingsSave] { settingsSave->Save(); };

    // Without a settings file this is a first run, and a user who does not
    // agree ends the program before any window opens; so does a signal
    // before the user has agreed.
    if ((found == SettingsFound::No || found == SettingsFound::Refused) &&
        (sessionEnd_->Ending() || !RunWelcomeDialog(nullptr)))
        return Start::Declined;
    if (options.pattern) render::Settings().pattern = *options.pattern;

    // A document named on the command line must open; nothing is read from
    // it. When it does not, start-up ends as if the new main window had been
    // closed again at once, which saves the settings.
    if (options.file) {
        const QString file = QString::fromLocal8Bit(options.file->c_str());
        const QString problem = CheckCommandLineFile(file);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "quelvarin: cannot open %s: %s\n", messages::Quoted(*options.file).c_str(),
                         messages::Printable(problem.toStdString()).c_str());
            if (!sessionEnd_->Ending()) ReportFileError(file, problem);
            save();
            return Start::Failed;
        }
    }

    frame_ = std::make_unique<CMainFrame>(screen, save);
    frame_->show();
    CMainFrame* frame = frame_.get();
    sessionEnd_->Ready([frame] { frame->close(); }, settingsSave);
    // Full screen opens once the main window is on the screen. A compositor
    // that stacks and focuses windows in the order they first show (mutter)
    // would otherwise put a main window that was slower to draw above it,
    // with the keyboard.
    if (options.everyScreen) {
        WhenFirstShown(*frame_, [frame] { frame->view()->OpenFullScreenOnEveryMonitor(); });
    } else if (options.fullScreen) {
        WhenFirstShown(*frame_, [frame] { frame->view()->OpenFullScreen(); });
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

SettingsFound LoadSettingsFile(const std::filesystem::path& file, settings::Folder folder, std::string* why,
                               std::optional<settings::DamagedFile>* damaged)
{
    const settings::LoadResult result = settings::LoadSettings(file, render::Settings(), folder);
    switch (result.status) {
    case settings::LoadResult::Status::Loaded: return SettingsFound::Yes;
    case settings::LoadResult::Status::Damaged:
        if (result.damaged && !result.damaged->keptAs.empty()) {
            std::fprintf(stderr, "quelvarin: %s; what was good is used, and the file will be kept as %s before the settings are saved\n",
                         messages::Printable(result.message).c_str(), messages::Printable(result.damaged->keptAs).c_str());
        } else {
            std::fprintf(stderr, "quelvarin: %s; what was good is used, and as every name to keep the file beside is taken, the settings will not be saved over it\n",
                         messages::Printable(result.message).c_str());
        }
        if (damaged != nullptr) *damaged = result.damaged;
        return SettingsFound::Yes;
    case settings::LoadResult::Status::Refused:
        std::fprintf(stderr, "quelvarin: the settings are neither read nor saved: %s\n",
                     messages::Printable(result.message).c_str());
        return SettingsFound::Refused;
    case settings::LoadResult::Status::Unreadable:
        std::fprintf(stderr, "quelvarin: the settings file is kept as it is and will not be saved over: %s\n",
                     messages::Printable(result.message).c_str());
        if (why != nullptr) *why = result.message;
        return SettingsFound::Unreadable;
    case settings::LoadResult::Status::FirstRun: break;
    }
    return SettingsFound::No;
}

void SaveSettingsFile(const std::filesystem::path& file, settings::Folder folder, const std::vector<std::uint8_t>& bytes,
                      const settings::DamagedFile* damaged)
{
    const settings::SaveResult result = settings::SaveSettingsBytes(file, bytes, folder, damaged);
    // The start-up line named where the damaged file would be kept; another
    // file may have taken that name since.
    if (!result.keptAs.empty() && result.keptAs != damaged->keptAs) {
        std::fprintf(stderr, "quelvarin: the damaged settings file was kept as %s\n",
                     messages::Printable(result.keptAs).c_str());
    }
    switch (result.status) {
    case settings::SaveResult::Status::Saved: break;
    case settings::SaveResult::Status::NotYetOnDisk:
        std::fprintf(stderr, "quelvarin: the settings were saved, but are not yet safe on disk: %s\n",
                     messages::Printable(result.reason).c_str());
        break;
    case settings::SaveResult::Status::NotWritten:
        std::fprintf(stderr, "quelvarin: the settings were not saved: %s\n",
                     messages::Printable(result.reason).c_str());
        break;
    }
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
