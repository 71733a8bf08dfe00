// The device-pixel layer under a real compositor at a fractional scale (KWin's
// virtual back end at 1.25, started by tests/e2e/kwin_e2e.sh): full screen
// opened and closed 50 times leaves no file descriptor, shared-memory
// mapping or buffer behind, and a paint that changes nothing draws nothing
// and commits nothing. Run by hand with tests/e2e/slow_frame_answer.cpp
// preloaded (the command is in tests/CMakeLists.txt), full screen also
// closes safely by a key while Qt handles the compositor's answer to its
// last frame.
#include "app/full_screen_wnd.h"
#include "app/platform/device_pixel_layer.h"
#include "app/quelvarin_view.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QFile>
#include <QPointer>
#include <QtTest>

#include <filesystem>

using app::CFullScreenWnd;
using app::CQuelvarinView;
using testing_support::FullScreenWindows;
using testing_support::Settle;

namespace {

int OpenFiles()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// Mappings of the layer's shared memory in this process.
int PixelMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(maps.readAll().count("quelvarin-pixels"));
}

}  // namespace

class TestDevicePixelLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fullScreenLeavesNothingBehind();
    void paintThatChangesNothingDrawsNothing();

private:
    // Opens full screen from `view`, waits until it has shown a frame through
    // the layer, and closes it again with a key, as a user does.
    void OpenAndClose(CQuelvarinView& view);
};

void TestDevicePixelLayer::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QSKIP("runs under a Wayland compositor at a fractional scale (tests/e2e/kwin_e2e.sh)");
    render::Settings().pattern = render::PATTERN_GRID;
}

void TestDevicePixelLayer::OpenAndClose(CQuelvarinView& view)
{
    view.OpenFullScreen();
    QTRY_COMPARE(FullScreenWindows().size(), 1);
    QPointer<CFullScreenWnd> window = FullScreenWindows().front();
    QTRY_VERIFY(window->layer() != nullptr && window->buffer().pixels() != nullptr);
    // Its pixels are the output's: 2000 x 1250 at 1.25.
    QCOMPARE(window->buffer().size(), QSize(2000, 1250));
    QVERIFY(window->layer()->bufferCount() >= 1);
    QVERIFY(window->layer()->bufferCount() <= 3);
    QTest::keyClick(window.data(), Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
    Settle();
}

void TestDevicePixelLayer::fullScreenLeavesNothingBehind()
{
    QWidget mainWindow;
    auto* view = new CQuelvarinView(&mainWindow);
    mainWindow.resize(400, 300);
    view->resize(400, 300);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QTRY_VERIFY(view->layer() != nullptr);
    // Once, for what Qt opens the first time a window shows.
    OpenAndClose(*view);
    const int files = OpenFiles();
    const int mappings = PixelMappings();
    QVERIFY(files > 0);
    QVERIFY(mappings >= 1);  // the view's own layer
    for (int i = 0; i < 50; ++i) OpenAndClose(*view);
    QCOMPARE(OpenFiles(), files);
    QCOMPARE(PixelMappings(), mappings);
}

void TestDevicePixelLayer::paintThatChangesNothingDrawsNothing()
{
    QWidget mainWindow;
    auto* view = new CQuelvarinView(&mainWindow);
    mainWindow.resize(400, 300);
    view->resize(400, 300);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    // The layer's first picture follows the compositor's first answer.
    QTRY_VERIFY(view->layer() != nullptr && view->buffer().drawCount() > 0);
    Settle();
    const int draws = view->buffer().drawCount();
    const int paints = view->paintCount();
    const int commits = view->layer()->commits();
    for (int i = 0; i < 5; ++i) view->repaint();
    Settle();
    QVERIFY(view->paintCount() >= paints + 5);
    QCOMPARE(view->buffer().drawCount(), draws);
    // Nor does it hand the compositor anything.
    QCOMPARE(view->layer()->commits(), commits);

    // A change of settings draws once.
    QTest::keyClick(view, Qt::Key_F5);
    Settle();
    QCOMPARE(view->buffer().drawCount(), draws + 1);
}

QTEST_MAIN(TestDevicePixelLayer)
#include "tst_device_pixel_layer.moc"
