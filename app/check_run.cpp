#include "app/check_run.h"

#include "app/check_wnd.h"
#include "app/first_shown.h"
#include "app/platform/device_pixel_layer.h"
#include "app/program_icon.h"
#include "app/session_end.h"
#include "app/platform/platform_name.h"
#include "app/platform/screen_grab.h"
#include "check/comparison.h"
#include "check/report.h"
#include "messages/quoted.h"
#include "render/display_settings.h"
#include "tools/png_writer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <qpa/qplatformwindow.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace app {
namespace {

// How long the picture may take to reach the screen and settle there.
constexpr int kSettleMilliseconds = 15000;
// Between two grabs of a picture that is not yet exact.
constexpr int kGrabInterval = 250;
constexpr const char* kEndedFirst = "the program was ended before the result";

check::Pixels View(const gdi::Image& image)
{
    return {image.data(), image.width(), image.height(), image.width()};
}

bool SamePixels(const gdi::Image& a, const gdi::Image& b)
{
    if (a.width() != b.width() || a.height() != b.height()) return false;
    const check::Pixels pa = View(a), pb = View(b);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (pa.at(x, y) != pb.at(x, y)) return false;
    return true;
}

// Waits for the window's first UpdateRequest, which Qt's Wayland platform
// delivers once the compositor has shown the frame before it.
class UpdateWatch : public QObject {
public:
    UpdateWatch(QWindow& window, std::function<void()> then) : QObject(&window), then_(std::move(then))
    {
        window.installEventFilter(this);
        window.requestUpdate();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && then_) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(parent(), std::move(then_), Qt::QueuedConnection);
            then_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// The check of one monitor.
class MonitorCheck : public QObject {
public:
    MonitorCheck(QScreen* screen, const StartOptions& options, const std::optional<render::ExtraView>& extra,
                 std::function<void()> finished)
        : screen_(screen), options_(options), finished_(std::move(finished))
    {
        monitor_.name = screen->name().toStdString();
        const MonitorMode mode = ModeOfMonitor(*screen);
        monitor_.width = mode.width;
        monitor_.height = mode.height;
        monitor_.scale = mode.scale;
        window_ = CheckWnd::Open(screen, extra);
        connect(window_, &CFullScreenWnd::closed, this, [this] { Abandon("the window was closed first"); });
        clock_.start();
        WhenFirstShown(*window_, [this] { WaitForPicture(); });
    }

    bool done() const { return done_; }
    int status() const { return status_; }
    const std::vector<std::string>& lines() const { return lines_; }
    CheckWnd* window() const { return window_; }

    // Ends the check before its result, saying `why`; nothing once done.
    void Abandon(const std::string& why)
    {
        if (!done_) Finish(check::kNotMade, {check::NotMadeLine(monitor_.name, why)});
    }

private:
    // Once the picture is on the screen: the way to grab it.
    void FindRoute()
    {
        if (done_) return;
        std::string tried;
        route_ = FindGrabRoute(*screen_, tried);
        if (route_ == nullptr) {
            Finish(check::kNotMade, {check::NotMadeLine(monitor_.name, "no way to grab this desktop: tried " + tried)});
            return;
        }
        monitor_.desktop = route_->Desktop();
        TakeGrab();
    }

    bool Late() const { return clock_.elapsed() > kSettleMilliseconds; }

    void NeverSettled()
    {
        Finish(check::kNotMade,
               {check::NotMadeLine(monitor_.name, "the picture never settled on the screen within " +
                                                      std::to_string(kSettleMilliseconds / 1000) + " s")});
    }

    // Until the compositor has shown the window's picture: the layer's
    // frames where it shows the picture, Qt's next update on Wayland, at
    // once on X11, whose server applies the picture before it answers the
    // grab.
    void WaitForPicture()
    {
        if (done_ || window_ == nullptr) return;
        if (Late()) return NeverSettled();
        const DevicePixelLayer* layer = window_->layer();
        const bool drawn = window_->buffer().drawCount() > 0;
        if (!drawn || (layer != nullptr && (layer->framesShown() == 0 || !layer->idle()))) {
            QTimer::singleShot(50, this, [this] { WaitForPicture(); });
            return;
        }
        if (layer == nullptr && OnWayland() && !updateSeen_) {
            if (!updateAsked_) {
                updateAsked_ = true;
                new UpdateWatch(*window_->windowHandle(), [this] {
                    updateSeen_ = true;
                    WaitForPicture();
                });
            }
            QTimer::singleShot(kSettleMilliseconds + 100, this, [this] { WaitForPicture(); });
            return;
        }
        drawn_ = window_->DrawnPicture();
        FindRoute();
    }

    void TakeGrab()
    {
        if (done_ || window_ == nullptr) return;
        route_->Grab([self = QPointer<MonitorCheck>(this)](ScreenGrab grab) {
            if (self != nullptr) self->Compare(std::move(grab));
        });
    }

    void Compare(ScreenGrab grab)
    {
        if (done_ || window_ == nullptr) return;
        switch (grab.status) {
        case ScreenGrab::Status::Grabbed: break;
        case ScreenGrab::Status::Refused:
            return Finish(check::kNotMade, {check::NotMadeLine(monitor_.name, "the grab was refused: " + grab.why)});
        case ScreenGrab::Status::Failed:
            return Finish(check::kNotMade, {check::NotMadeLine(monitor_.name, grab.why)});
        }
        const QRect windowRect = window_->windowHandle() != nullptr && window_->windowHandle()->handle() != nullptr
                                     ? window_->windowHandle()->handle()->geometry()
                                     : QRect();
        const QPoint origin = route_->WindowOrigin(windowRect);
        check::Comparison result = check::Compare(View(drawn_), View(grab.picture), origin.x(), origin.y());
        // A desktop that hands back a scaled picture is never taken at its
        // word: the grab must have the mode's size.
        if (grab.picture.width() != monitor_.width || grab.picture.height() != monitor_.height)
            result.kind = check::Difference::Size;
        // A picture not yet exact may still be on its way: it counts once
        // two grabs in a row show the same.
        if (!result.exact() && !(previous_.width() > 0 && SamePixels(previous_, grab.picture))) {
            if (Late()) return NeverSettled();
            previous_ = std::move(grab.picture);
            QTimer::singleShot(kGrabInterval, this, [this] { TakeGrab(); });
            return;
        }
        previous_ = {};
        std::vector<std::string> lines{check::ResultLine(monitor_, result)};
        if (!result.exact())
            lines.push_back(check::AdviceLine(result, {monitor_.width, monitor_.height},
                                              {drawn_.width(), drawn_.height()},
                                              {grab.picture.width(), grab.picture.height()}));
        if (options_.checkSave) Save(grab.picture, origin);
        Finish(result.exact() ? check::kExact : check::kNotExact, lines);
    }

    // The grab and the picture of its differences as PNG files: FILE, and
    // FILE with "-differences" before its ".png" (with --screen all, the
    // monitor's name before both).
    void Save(const gdi::Image& grab, QPoint origin)
    {
        std::string path = *options_.checkSave, stem = path, suffix = ".png";
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
        if (options_.everyScreen) {
            std::string name = monitor_.name;
            for (char& c : name)
                if (c == '/') c = '_';
            stem += "-" + name;
            path = stem + suffix;
        }
        gdi::Image copy = grab;
        gdi::Image differences = check::DifferencePicture(View(drawn_), View(grab), origin.x(), origin.y());
        for (const auto& [file, picture] : {std::pair{path, &copy}, std::pair{stem + "-differences" + suffix, &differences}}) {
            std::string error;
            if (!tools::WritePngFile(file, picture->buffer(), error))
                std::fprintf(stderr, "quelvarin: cannot save %s: %s\n", messages::Quoted(file).c_str(),
                             messages::Printable(error).c_str());
        }
    }

    void Finish(int status, std::vector<std::string> lines)
    {
        if (done_) return;
        done_ = true;
        status_ = status;
        lines_ = std::move(lines);
        drawn_ = {};
        previous_ = {};
        route_.reset();
        finished_();
    }

    QScreen* screen_;
    const StartOptions& options_;
    std::function<void()> finished_;
    check::Monitor monitor_;
    QPointer<CheckWnd> window_;
    QElapsedTimer clock_;
    std::unique_ptr<GrabRoute> route_;
    gdi::Image drawn_, previous_;
    bool updateAsked_ = false, updateSeen_ = false;
    bool done_ = false;
    int status_ = check::kNotMade;
    std::vector<std::string> lines_;
};

}  // namespace

int RunCheck(const StartOptions& options)
{
    std::vector<QScreen*> screens;
    if (options.everyScreen) {
        for (QScreen* screen : QGuiApplication::screens()) screens.push_back(screen);
    } else if (!options.screen.empty()) {
        std::string error;
        QScreen* screen = FindScreen(options.screen, error);
        if (screen == nullptr) {
            std::fputs(UsageErrorText(error).c_str(), stderr);
            return 2;
        }
        screens.push_back(screen);
    } else if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.push_back(primary);
    }
    if (screens.empty()) {
        std::fputs(check::NotMadeLine("quelvarin", "there is no monitor\n").c_str(), stdout);
        return check::kNotMade;
    }

    // The one-pixel checkerboard unless an extra or a pattern is given; the
    // settings are the program's defaults, never read nor saved.
    std::optional<render::ExtraView> extra;
    if (options.extra) extra = render::ExtraView{*options.extra, 0, {}};
    else if (options.pattern) render::Settings().pattern = *options.pattern;
    else extra = render::ExtraView{render::Extra::Checkerboard, 0, {}};

    std::vector<std::unique_ptr<MonitorCheck>> checks;
    bool reported = false;
    auto report = [&] {
        reported = true;
        for (const auto& c : checks) {
            for (const std::string& line : c->lines()) std::fprintf(stdout, "%s\n", line.c_str());
        }
        std::fflush(stdout);
    };
    auto allDone = [&] {
        if (reported) return;
        for (const auto& c : checks)
            if (!c->done()) return;
        report();
        bool open = false;
        for (const auto& c : checks) {
            if (c->window() == nullptr || !c->window()->isVisible()) continue;
            c->window()->ShowResult(c->lines());
            open = true;
        }
        if (!open) QApplication::quit();
    };
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    for (QScreen* screen : screens)
        checks.push_back(std::make_unique<MonitorCheck>(screen, options, extra, [&] {
            QMetaObject::invokeMethod(qApp, allDone, Qt::QueuedConnection);
        }));
    // SIGTERM, SIGINT or SIGHUP ends the check as a key ends its result: a
    // check still under way reports that it was not made. Nothing is saved.
    SessionEnd sessionEnd;
    sessionEnd.Ready(
        [&] {
            for (const auto& c : checks) c->Abandon(kEndedFirst);
            for (const auto& c : checks)
                if (c->window() != nullptr) c->window()->close();
        },
        nullptr);
    // A key or a click in any window closes them all once the result shows.
    for (const auto& c : checks) {
        QObject::connect(c->window(), &CFullScreenWnd::closed, qApp, [&] {
            if (!reported) return;
            for (const auto& other : checks)
                if (other->window() != nullptr) other->window()->close();
            QApplication::quit();
        });
    }
    QApplication::exec();
    // Ended from outside, before the result was in.
    if (!reported) {
        for (const auto& c : checks) c->Abandon(kEndedFirst);
        report();
    }
    int status = check::kExact;
    for (const auto& c : checks) status = std::max(status, c->status());
    return status;
}

}  // namespace app
