// The program's windows on a Wayland compositor of the tests' own
// (fake_compositor.h), through Qt's own Wayland platform, as a compositor
// starts the program: with one connection handed over in WAYLAND_SOCKET,
// while another compositor serves WAYLAND_DISPLAY. Full screen shows the
// given compositor's pixels: its output's mode, at the scale of the moment,
// a new scale on the same monitor included, and news of the outputs that
// comes just before a key reaches the windows. At a whole scale Qt's own
// pixels are the panel's.
#include "app/full_screen_wnd.h"
#include "app/quelvarin_view.h"
#include "app/platform/device_pixel_layer.h"
#include "app/platform/kept_wayland.h"
#include "app/platform/window_system.h"
#include "fake_compositor.h"
#include "render/display_settings.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// A 2000 x 1250 panel at 100 %, and at GNOME's 150 %: 1.49701, which
// mutter names as 180/120 and as a whole-number scale of 2.
const FakeCompositor::Output kAt100{"given-1", 2000, 1250, 2000, 1250, 0, 1, 120};
const FakeCompositor::Output kAt150{"given-1", 2000, 1250, 1336, 835, 0, 2, 180};
// And at 200 %, a whole scale.
const FakeCompositor::Output kAt200{"given-1", 2000, 1250, 1000, 625, 0, 2, 240};
// The other compositor's only output.
const FakeCompositor::Output kOther{"other-1", 1024, 768, 1024, 768, 0, 1, 0};

FakeCompositor* given = nullptr;
FakeCompositor* other = nullptr;

// The full-screen window's picture as the given compositor shows it.
QString Shown()
{
    const FakeCompositor::Layer layer = given->layer();
    return QStringLiteral("%1x%2 at %3x%4")
        .arg(layer.bufferWidth)
        .arg(layer.bufferHeight)
        .arg(layer.destinationWidth)
        .arg(layer.destinationHeight);
}

}  // namespace

class TestWaylandWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullScreenShowsTheGivenCompositorsOutput();
    void aNewScaleOnTheSameMonitorBringsTheLayer();
    void atAWholeScaleQtsOwnPixelsAreThePanels();
    void newsOfTheOutputsJustBeforeAKeyReachesTheWindows();

private:
    QPointer<app::CFullScreenWnd> window_;
};

void TestWaylandWindows::init()
{
    render::Settings().pattern = render::PATTERN_GRID;
}

void TestWaylandWindows::cleanup()
{
    if (window_ != nullptr) window_->close();
    QTRY_VERIFY(window_.isNull());
}

void TestWaylandWindows::fullScreenShowsTheGivenCompositorsOutput()
{
    // Only the given compositor's output is known: none of the other's.
    app::KeptWayland* kept = app::KeptWayland::Get();
    QVERIFY(kept != nullptr);
    QCOMPARE(kept->query().outputs().size(), 1u);
    QCOMPARE(kept->query().outputs().front()->name, std::string("given-1"));
    QCOMPARE(QGuiApplication::primaryScreen()->name(), QStringLiteral("given-1"));

    window_ = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    QTRY_VERIFY(window_->layer() != nullptr);
    QTRY_COMPARE(Shown(), QStringLiteral("2000x1250 at 1336x835"));
    QCOMPARE(window_->buffer().size(), QSize(2000, 1250));
    // Nothing of ours went to the other compositor.
    QCOMPARE(other->keyboardsMade(), 0);
    QCOMPARE(other->roundTrips(), 0);
}

void TestWaylandWindows::aNewScaleOnTheSameMonitorBringsTheLayer()
{
    given->ChangeOutput(kAt100);
    QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(2000, 1250));
    window_ = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // At 100 % Qt's own pixels are the panel's: no layer.
    QTRY_COMPARE(window_->buffer().size(), QSize(2000, 1250));
    QVERIFY(window_->layer() == nullptr);

    // The user sets the same monitor to 150 %: Qt would draw 2672 x 1670
    // and the compositor shrink it; the layer shows the panel's pixels.
    given->ChangeOutput(kAt150);
    QTRY_VERIFY(window_->layer() != nullptr);
    QTRY_COMPARE(Shown(), QStringLiteral("2000x1250 at 1336x835"));
    QTRY_COMPARE(window_->buffer().size(), QSize(2000, 1250));
}

// At 200 % the window system's own pixel ratio is 2, and Qt draws the
// windows at the panel's pixels: the view and full screen take buffers of
// twice their logical size, and no layer.
void TestWaylandWindows::atAWholeScaleQtsOwnPixelsAreThePanels()
{
    given->ChangeOutput(kAt200);
    QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1000, 625));
    window_ = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QTRY_COMPARE(window_->buffer().size(), QSize(2000, 1250));
    QCOMPARE(window_->devicePixelRatio(), 2.0);
    QVERIFY(window_->layer() == nullptr);
    window_->close();
    QTRY_VERIFY(window_.isNull());

    app::CQuelvarinView view;
    view.resize(320, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.buffer().size(), QSize(640, 400));
    QVERIFY(view.layer() == nullptr);
}

void TestWaylandWindows::newsOfTheOutputsJustBeforeAKeyReachesTheWindows()
{
    given->ChangeOutput(kAt150);
    window_ = app::CFullScreenWnd::Open(QGuiApplication::primaryScreen());
    QTRY_COMPARE(Shown(), QStringLiteral("2000x1250 at 1336x835"));

    // The panel's mode changes and its logical size stays: nothing of
    // Qt's changes, only what the program asks beside Qt.
    FakeCompositor::Output changed = kAt150;
    changed.modeWidth = 2560;
    changed.modeHeight = 1600;
    given->ChangeOutput(changed);
    // The news is in before the program looks again, and the first it
    // does is for a key, which needs the keyboard map.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    app::LatinLetterOfPhysicalKey(27);  // R on a US keyboard
    QTRY_COMPARE(Shown(), QStringLiteral("2560x1600 at 1336x835"));
    QCOMPARE(window_->buffer().size(), QSize(2560, 1600));
}

int main(int argc, char** argv)
{
    char folder[] = "/tmp/quelvarin-windows-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    int status = 1;
    {
        const std::string keymap = SystemKeymap();
        if (keymap.empty()) return 1;
        FakeCompositor givenCompositor("given-0", keymap, {kAt150});
        FakeCompositor otherCompositor("wayland-0", keymap, {kOther});
        given = &givenCompositor;
        other = &otherCompositor;
        const int socket = givenCompositor.ClientSocket();
        if (!givenCompositor.serving() || !otherCompositor.serving() || socket < 0) return 1;
        // As a compositor starts a program: the connection in
        // WAYLAND_SOCKET, and another compositor where WAYLAND_DISPLAY
        // points.
        setenv("WAYLAND_SOCKET", std::to_string(socket).c_str(), 1);
        setenv("WAYLAND_DISPLAY", "wayland-0", 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        {
            QApplication application(argc, argv);
            TestWaylandWindows test;
            status = QTest::qExec(&test, argc, argv);
        }
    }
    std::filesystem::remove_all(folder);
    return status;
}

#include "tst_wayland_windows.moc"
