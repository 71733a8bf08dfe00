// The program's start-up as main() runs it: the monitor --screen names, and
// the icon that the Welcome and About dialogs show. Nothing here sets an
// icon or a screen of its own.
#include "app/dialogs/about_box.h"
#include "app/command_ids.h"
#include "app/canvas_buffer.h"
#include "app/command_line.h"
#include "app/extra_wnd.h"
#include "app/full_screen_wnd.h"
#include "app/main_frame.h"
#include "app/quelvarin_app.h"
#include "app/quelvarin_view.h"
#include "app/dialogs/welcome_dialog.h"
#include "app/screen_metrics.h"
#include "modal_dialogs.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace app;
using modal_dialogs::RejectAllModals;
using modal_dialogs::WhenOpen;

namespace {

// What the label shows: the icon's colours at five places, as #rrggbb.
QStringList IconColours(const QLabel* label)
{
    const QImage image = label->pixmap().toImage();
    if (image.isNull()) return {QStringLiteral("no picture")};
    const int w = image.width(), h = image.height();
    QStringList colours;
    // The first, fourth and last of eight bars in the upper half; the red
    // lower half on the left and on the right.
    for (const QPoint p : {QPoint(w / 16, h / 4), QPoint(w * 7 / 16, h / 4), QPoint(w * 15 / 16, h / 4),
                           QPoint(w / 16, h * 3 / 4), QPoint(w * 15 / 16, h * 3 / 4)})
        colours << image.pixelColor(p).name();
    return colours;
}

const QStringList kIconColours{"#ffffff", "#00ff00", "#000000", "#ff0000", "#ff0000"};

// As each full-screen window shows: whether every window of ours shown
// before it (the main window, the full-screen windows opened earlier) had
// drawn its first picture. A compositor that stacks windows in the order
// their first pictures come would put one shown earlier but drawn later
// above it.
class ShowOrder : public QObject {
public:
    ShowOrder() { qApp->installEventFilter(this); }
    ~ShowOrder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<CFullScreenWnd*>(watched);
        if (event->type() != QEvent::Show || window == nullptr) return false;
        bool drawn = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<CMainFrame*>(top)) drawn = frame->view()->paintCount() > 0;
        for (CFullScreenWnd* before : shown_) drawn = drawn && before != nullptr && before->paintCount() > 0;
        afterTheOthersDrew.append(drawn);
        shown_.append(window);
        return false;
    }
    QList<bool> afterTheOthersDrew;

private:
    QList<QPointer<CFullScreenWnd>> shown_;
};

// A window manager that never exposes one window of ours: one it starts
// minimised, or on another workspace. The first window of the kind
// `victim` tells that Qt is about to expose gets no expose at all.
class NeverExposed : public QObject {
public:
    explicit NeverExposed(std::function<bool(QWidget&)> victim) : victim_(std::move(victim))
    {
        qApp->installEventFilter(this);
    }
    ~NeverExposed() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !watched->isWindowType()) return false;
        if (chosen_ == nullptr) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == watched && victim_(*top)) chosen_ = watched;
        }
        return watched == chosen_;
    }
    QWidget* widget() const
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (chosen_ != nullptr && top->windowHandle() == chosen_) return top;
        return nullptr;
    }

private:
    std::function<bool(QWidget&)> victim_;
    QPointer<QObject> chosen_;
};

// The options main() starts the program with for this command line.
StartOptions OptionsOf(QStringList arguments)
{
    arguments.prepend(QStringLiteral("quelvarin"));
    std::vector<QByteArray> bytes;
    for (const QString& a : arguments) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (line.action != CommandLine::Action::Start) qWarning("not a start: %s", line.error.c_str());
    return line.options;
}

// Empty when `window` shows the current pattern stretched over its screen's
// size in device pixels, pixel for pixel; else what differs.
QString DiffersFromPattern(const CFullScreenWnd& window)
{
    const QSize screen = ScreenDeviceSize(*window.screen());
    // Where Qt draws no window at its screen's ratio (a screen's own ratio
    // on the offscreen platform, Qt 6.6 and later), the pixels it gives the
    // window.
    const QSize device = testing_support::DrawnAtItsScreensRatio(window) ? screen : DeviceSize(window);
    const CanvasBuffer& shown = window.buffer();
    if (shown.size() != device)
        return QStringLiteral("%1: %2x%3 pixels, not %4x%5").arg(window.screen()->name())
            .arg(shown.size().width()).arg(shown.size().height()).arg(device.width()).arg(device.height());
    CanvasBuffer expected;
    expected.Render(device, render::CanvasFit::Stretch, 0xFF000000u, {screen.width(), screen.height(), 0});
    for (int y = 0; y < device.height(); ++y) {
        if (memcmp(shown.pixels() + static_cast<qsizetype>(y) * shown.stride(),
                   expected.pixels() + static_cast<qsizetype>(y) * expected.stride(),
                   static_cast<size_t>(device.width()) * 4) != 0)
            return QStringLiteral("%1: row %2 differs").arg(window.screen()->name()).arg(y);
    }
    return {};
}

// Empty when `window` shows `view` over its screen's whole size in device
// pixels, one to one; else what differs.
QString DiffersFromExtra(const CFullScreenWnd& window, const render::ExtraView& view)
{
    const QSize device = ScreenDeviceSize(*window.screen());
    const CanvasBuffer& shown = window.buffer();
    if (shown.size() != device)
        return QStringLiteral("%1x%2 pixels, not %3x%4").arg(shown.size().width()).arg(shown.size().height())
            .arg(device.width()).arg(device.height());
    gdi::Image expected(device.width(), device.height());
    render::DrawExtra(expected.buffer(), view);
    for (int y = 0; y < device.height(); ++y) {
        if (memcmp(shown.pixels() + static_cast<qsizetype>(y) * shown.stride(),
                   expected.data() + static_cast<qsizetype>(y) * device.width(),
                   static_cast<size_t>(device.width()) * 4) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    }
    return {};
}

}  // namespace

class TestStartUp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogsShowTheProgramIcon();
    void screenByNumberOrName_data();
    void screenByNumberOrName();
    void unknownScreenOpensNothing();
    void fullScreenOnEveryMonitor_data();
    void fullScreenOnEveryMonitor();
    void extraOpensAloneAndStoresNothing_data();
    void extraOpensAloneAndStoresNothing();
    void fullScreenOpensThoughAWindowIsNeverExposed_data();
    void fullScreenOpensThoughAWindowIsNeverExposed();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString previous_;
};

void TestStartUp::init()
{
    render::Settings() = render::DisplaySettings{};
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    previous_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void TestStartUp::cleanup()
{
    RejectAllModals();
    for (CFullScreenWnd* w : testing_support::FullScreenWindows()) w->close();
    QTRY_VERIFY(testing_support::FullScreenWindows().isEmpty());
    QDir::setCurrent(previous_);
    dir_.reset();
}

void TestStartUp::dialogsShowTheProgramIcon()
{
    // A first run: the Welcome dialog shows before any window.
    QStringList welcomeIcon, aboutIcon;
    WhenOpen<CWelcomeDialog>([&](CWelcomeDialog* dialog) {
        welcomeIcon = IconColours(dialog->findChild<QLabel*>(QStringLiteral("icon")));
        dialog->accept();
    });
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance({}), CQuelvarinApp::Start::Run);
    QCOMPARE(welcomeIcon, kIconColours);

    WhenOpen<CAboutBox>([&](CAboutBox* box) {
        aboutIcon = IconColours(box->findChild<QLabel*>(QStringLiteral("icon")));
        box->accept();
    });
    theApp.mainFrame()->action(ID_APP_ABOUT)->trigger();
    QCOMPARE(aboutIcon, kIconColours);
    theApp.mainFrame()->close();
}

void TestStartUp::screenByNumberOrName_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QPoint>("frameAt");  // relative to the screen's top-left corner

    QTest::newRow("a name") << "h600" << "h600" << QPoint(60, 60);
    QTest::newRow("a number") << "4" << "h1024" << QPoint(102, 102);
    // Numbers count in Qt's order of the screens, which for this platform
    // is the order of their names.
    QTest::newRow("another number") << "7" << "h768" << QPoint(76, 76);
}

void TestStartUp::screenByNumberOrName()
{
    QFETCH(QString, option);
    QFETCH(QString, screen);
    QFETCH(QPoint, frameAt);
    QScreen* expected = testing_support::ScreenNamed(screen);
    QVERIFY2(expected != nullptr, "run with QT_QPA_PLATFORM=offscreen:configfile=screens.json");
    {
        QFile file(QStringLiteral("settings.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(testing_support::kGridFile), testing_support::kGridFile.size());
    }

    StartOptions options;
    options.screen = option.toStdString();
    options.fullScreen = true;
    ShowOrder order;
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(options), CQuelvarinApp::Start::Run);
    CMainFrame* frame = theApp.mainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(frame->screen()->name(), screen);
    QCOMPARE(frame->frameGeometry().topLeft() - expected->geometry().topLeft(), frameAt);

    // The full-screen window covers the same monitor. It showed once the
    // main window had drawn.
    QTRY_COMPARE(testing_support::FullScreenWindows().size(), 1);
    QCOMPARE(order.afterTheOthersDrew, QList<bool>{true});
    const QList<CFullScreenWnd*> full = testing_support::FullScreenWindows();
    QCOMPARE(full[0]->screen()->name(), screen);
    QCOMPARE(full[0]->geometry(), expected->geometry());
    full[0]->close();
    frame->close();
}

void TestStartUp::unknownScreenOpensNothing()
{
    // A first run, so a Welcome dialog would show if start-up went on.
    bool welcomeShown = false;
    QObject scope;  // the check goes with this test
    QTimer::singleShot(0, &scope, [&] {
        welcomeShown = QApplication::activeModalWidget() != nullptr;
        RejectAllModals();
    });
    StartOptions options;
    options.screen = "HDMI-1";
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(options), CQuelvarinApp::Start::UsageError);
    QVERIFY(!welcomeShown);
    QVERIFY(theApp.mainFrame() == nullptr);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

void TestStartUp::fullScreenOnEveryMonitor_data()
{
    QTest::addColumn<int>("closeKey");  // 0: a left click
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("F") << int(Qt::Key_F);
    QTest::newRow("left click") << 0;
}

void TestStartUp::fullScreenOnEveryMonitor()
{
    QFETCH(int, closeKey);
    {
        QFile file(QStringLiteral("settings.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(testing_support::kGridFile), testing_support::kGridFile.size());
    }
    ShowOrder order;
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(OptionsOf({"--screen", "all", "--fullscreen", "--pattern", "testcard"})),
             CQuelvarinApp::Start::Run);
    CMainFrame* frame = theApp.mainFrame();

    // One window on each monitor, each over the whole of it at its own
    // device size and scale. Each showed once the main window and the ones
    // before it had drawn.
    QTRY_COMPARE(testing_support::FullScreenWindows().size(), QGuiApplication::screens().size());
    QCOMPARE(order.afterTheOthersDrew, QList<bool>(QGuiApplication::screens().size(), true));
    const QList<CFullScreenWnd*> full = testing_support::FullScreenWindows();
    QSet<QScreen*> covered;
    for (CFullScreenWnd* window : full) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(window->paintCount() > 0);
        QCOMPARE(window->geometry(), window->screen()->geometry());
        QCOMPARE(DiffersFromPattern(*window), QString());
        covered.insert(window->screen());
    }
    QCOMPARE(covered.size(), full.size());
    // The keyboard is on the main window's monitor.
    QTRY_VERIFY(QApplication::activeWindow() != nullptr);
    QCOMPARE(QApplication::activeWindow()->screen(), frame->screen());

    // A key in one window changes what every one of them shows.
    CFullScreenWnd* first = full.first();
    CFullScreenWnd* last = full.last();
    QTest::keyClick(first, Qt::Key_R);
    QTest::keyClick(last, Qt::Key_F5);
    testing_support::Settle();
    QCOMPARE(render::Settings().redMask, 0);
    QCOMPARE(render::Settings().pattern, render::PATTERN_BARS100);
    for (CFullScreenWnd* window : full) QTRY_COMPARE(DiffersFromPattern(*window), QString());
    QVERIFY(!frame->action(ID_CHANNEL_RED)->isChecked());

    // A right click closes nothing; a closing key or a left click in any
    // window closes them all, and the main window shows what they showed.
    QTest::mouseClick(full[1], Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    testing_support::Settle();
    QCOMPARE(testing_support::FullScreenWindows().size(), full.size());
    if (closeKey != 0) {
        QTest::keyClick(full[1], Qt::Key(closeKey));
    } else {
        QTest::mouseClick(full[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }
    QTRY_VERIFY(testing_support::FullScreenWindows().isEmpty());
    QVERIFY(frame->isVisible());
    QTRY_VERIFY(frame->isActiveWindow());

    // Saved as ever, when the main window closes: full colour bars.
    frame->close();
    QFile saved(QStringLiteral("settings.dat"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QCOMPARE(bytes.left(4), QByteArray("\x0b\x00\x00\x00", 4));
}

void TestStartUp::extraOpensAloneAndStoresNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("extra");

    // No --screen: the primary monitor.
    QTest::newRow("colours") << QStringList{"--extra", "colours"} << "" << int(render::Extra::Colours);
    QTest::newRow("checkerboard at scale 2")
        << QStringList{"--extra", "checkerboard", "--screen", "dpr2"} << "dpr2" << int(render::Extra::Checkerboard);
    QTest::newRow("checkerboard at 200 % by DPI")
        << QStringList{"--extra", "checkerboard", "--screen", "dpi192"} << "dpi192" << int(render::Extra::Checkerboard);
    QTest::newRow("checkerboard-2") << QStringList{"--extra=checkerboard-2", "--screen", "h480"} << "h480"
                                    << int(render::Extra::Checkerboard2);
    // Monitors count in the order of their names here: the sixth is h600.
    QTest::newRow("gamma on the sixth monitor") << QStringList{"--screen", "6", "--extra", "gamma"} << "h600"
                                                << int(render::Extra::Gamma);
}

void TestStartUp::extraOpensAloneAndStoresNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, screen);
    QFETCH(int, extra);

    // A first run: a Welcome dialog would show if the settings mattered.
    bool modalShown = false;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        modalShown = QApplication::activeModalWidget() != nullptr;
        RejectAllModals();
    });
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(OptionsOf(arguments)), CQuelvarinApp::Start::Run);
    QVERIFY(theApp.mainFrame() == nullptr);

    const QList<CFullScreenWnd*> full = testing_support::FullScreenWindows();
    QCOMPARE(full.size(), 1);
    auto* window = qobject_cast<ExtraWnd*>(full[0]);
    QVERIFY(window != nullptr);
    QCOMPARE(window->screen()->name(), screen.isEmpty() ? QGuiApplication::primaryScreen()->name() : screen);
    QCOMPARE(window->geometry(), window->screen()->geometry());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->paintCount() > 0);
    QVERIFY(!modalShown);
    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(*window);

    render::ExtraView view{static_cast<render::Extra>(extra), 0, {}};
    QTRY_COMPARE(DiffersFromExtra(*window, view), QString());
    if (view.extra == render::Extra::Colours) {
        // Right to red, Left twice round to grey, then the red channel off.
        QTest::keyClick(window, Qt::Key_Right);
        view.colour = 1;
        QTRY_COMPARE(DiffersFromExtra(*window, view), QString());
        QTest::keyClick(window, Qt::Key_Left);
        QTest::keyClick(window, Qt::Key_Left);
        view.colour = 5;
        QTRY_COMPARE(DiffersFromExtra(*window, view), QString());
    } else {
        // The colour keys leave the picture and the window as they are.
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_P);
        testing_support::Settle();
        QCOMPARE(testing_support::FullScreenWindows().size(), 1);
    }
    QTest::keyClick(window, Qt::Key_R);
    view.masks.red = 0;
    QTRY_COMPARE(DiffersFromExtra(*window, view), QString());

    // Escape closes it; nothing was written, and the record of the display
    // settings is as it was.
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(testing_support::FullScreenWindows().isEmpty());
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    const render::DisplaySettings defaults;
    QCOMPARE(render::Settings().redMask, defaults.redMask);
    QCOMPARE(render::Settings().pattern, defaults.pattern);
}

void TestStartUp::fullScreenOpensThoughAWindowIsNeverExposed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("mainWindowHidden");
    QTest::newRow("--fullscreen, the main window never exposed") << QStringList{"--fullscreen"} << true;
    QTest::newRow("--screen all, the first full-screen window never exposed")
        << QStringList{"--screen", "all", "--fullscreen"} << false;
}

void TestStartUp::fullScreenOpensThoughAWindowIsNeverExposed()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, mainWindowHidden);
    {
        QFile file(QStringLiteral("settings.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(testing_support::kGridFile), testing_support::kGridFile.size());
    }
    NeverExposed hidden([mainWindowHidden](QWidget& window) {
        return mainWindowHidden ? qobject_cast<CMainFrame*>(&window) != nullptr
                                : qobject_cast<CFullScreenWnd*>(&window) != nullptr;
    });
    CQuelvarinApp theApp;
    QCOMPARE(theApp.InitInstance(OptionsOf(arguments)), CQuelvarinApp::Start::Run);
    const qsizetype expected = mainWindowHidden ? 1 : QGuiApplication::screens().size();
    QTRY_COMPARE_WITH_TIMEOUT(testing_support::FullScreenWindows().size(), expected, 10000);
    QVERIFY(hidden.widget() != nullptr);
    if (mainWindowHidden) QCOMPARE(theApp.mainFrame()->view()->paintCount(), 0);
    for (CFullScreenWnd* window : testing_support::FullScreenWindows()) {
        if (window == hidden.widget()) continue;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_COMPARE(DiffersFromPattern(*window), QString());
    }
    theApp.mainFrame()->close();
}

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
