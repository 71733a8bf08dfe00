// What the windows show, pixel by pixel: the 4:3 canvas in the view, buffers
// of device size at every scale, the full-screen window over the monitor.
#include "app/full_screen_wnd.h"
#include "app/quelvarin_view.h"
#include "app/screen_metrics.h"
#include "render/display_settings.h"
#include "test_support.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

using namespace app;
using testing_support::FullScreenWindows;
using testing_support::ScreenNamed;

namespace {


QRgb BufferPixel(const CanvasBuffer& buffer, int x, int y)
{
    return buffer.pixels()[static_cast<qsizetype>(y) * buffer.stride() + x];
}

// The view shown on `screen` with a client area of `size` logical pixels.
void ShowOn(QWidget& widget, QScreen* screen, QSize size)
{
    widget.setScreen(screen);
    widget.setGeometry(QRect(screen->geometry().topLeft() + QPoint(10, 10), size));
    widget.show();
}

}  // namespace

class TestPixels : public QObject {
    Q_OBJECT

private slots:
    void init() { render::Settings() = render::DisplaySettings{}; }
    void cleanup()
    {
        for (CFullScreenWnd* w : FullScreenWindows()) w->close();
        QTRY_VERIFY(FullScreenWindows().isEmpty());
    }

    void canvasKeepsItsAspect_data();
    void canvasKeepsItsAspect();
    void viewBufferHasDeviceSize_data();
    void viewBufferHasDeviceSize();
    void repaintKeepsTheBuffer();
    void paintThatChangesNothingDrawsNothing();
    void viewDrawsAnewOnAnotherMonitor_data();
    void viewDrawsAnewOnAnotherMonitor();
    void fullScreenCoversTheMonitor_data();
    void fullScreenCoversTheMonitor();
    void fullScreenWithoutPatternIsBlack();
    void fullScreenPaintsWithoutBackingStore_data();
    void fullScreenPaintsWithoutBackingStore();
};

void TestPixels::canvasKeepsItsAspect_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("canvas");  // the part that the pattern covers

    // 400 * 3199 / 2399 = 533.4: the canvas fills the height.
    QTest::newRow("800 x 400, wider than 4:3") << QSize(800, 400) << QSize(533, 400);
    // 400 * 2399 / 3199 = 299.97: the canvas fills the width.
    QTest::newRow("400 x 600, taller than 4:3") << QSize(400, 600) << QSize(400, 300);
}

void TestPixels::canvasKeepsItsAspect()
{
    QFETCH(QSize, client);
    QFETCH(QSize, canvas);

    // Colour bars at 100 % cover the whole canvas, the black bar at its
    // right edge.
    render::Settings().pattern = render::PATTERN_BARS100;
    CQuelvarinView view;
    ShowOn(view, ScreenNamed("h768"), client);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paintCount() > 0);

    const CanvasBuffer& buffer = view.buffer();
    QCOMPARE(buffer.size(), client);
    const QRgb window = view.palette().color(QPalette::Base).rgb();
    // Inside the canvas: the black bar one pixel in from its right and
    // bottom edges, and a coloured bar in its middle.
    QCOMPARE(BufferPixel(buffer, canvas.width() - 2, canvas.height() - 2), 0xFF000000u);
    QVERIFY(BufferPixel(buffer, canvas.width() / 2, canvas.height() / 2) != window);
    // Outside it: the window colour, to the right or below.
    for (int y = 0; y < client.height(); y += 7) {
        for (int x = 0; x < client.width(); x += 7) {
            if (x >= canvas.width() + 1 || y >= canvas.height() + 1) {
                QCOMPARE(BufferPixel(buffer, x, y), window);
            }
        }
    }
}

void TestPixels::viewBufferHasDeviceSize_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("logical");
    QTest::addColumn<QSize>("device");

    QTest::newRow("scale 100 %") << "h768" << QSize(640, 480) << QSize(640, 480);
    // Scaled by the screen's DPI (as on X11) and by the window system's
    // own pixel ratio (as on Wayland).
    QTest::newRow("scale 125 % by DPI") << "dpi120" << QSize(640, 480) << QSize(800, 600);
    QTest::newRow("scale 200 % by DPI") << "dpi192" << QSize(640, 480) << QSize(1280, 960);
    QTest::newRow("scale 200 % by pixel ratio") << "dpr2" << QSize(640, 480) << QSize(1280, 960);
}

void TestPixels::viewBufferHasDeviceSize()
{
    QFETCH(QString, screen);
    QFETCH(QSize, logical);
    QFETCH(QSize, device);

    render::Settings().pattern = render::PATTERN_BARS100;
    CQuelvarinView view;
    ShowOn(view, ScreenNamed(screen), logical);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paintCount() > 0);
    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(view);
    QCOMPARE(view.size(), logical);
    QCOMPARE(view.buffer().size(), device);

    // Shown 1:1: a picture of the widget at its scale holds the buffer's
    // pixels unchanged.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), device);
    const QImage buffer = view.buffer().Picture(1.0);
    QCOMPARE(shown.devicePixelRatio(), view.devicePixelRatio());
    for (int y = 0; y < device.height(); ++y) {
        QVERIFY2(memcmp(shown.constScanLine(y), buffer.constScanLine(y), device.width() * 4) == 0,
                 qPrintable(QStringLiteral("row %1").arg(y)));
    }
}

void TestPixels::repaintKeepsTheBuffer()
{
    CQuelvarinView view;
    ShowOn(view, ScreenNamed("h768"), QSize(300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paintCount() > 0);
    const int allocations = view.buffer().allocations();
    const gdi::Pixel* pixels = view.buffer().pixels();

    for (int i = 0; i < 3; ++i) {
        const int paints = view.paintCount();
        QTest::keyClick(&view, Qt::Key_R);
        QTRY_VERIFY(view.paintCount() > paints);
    }
    QCOMPARE(view.buffer().allocations(), allocations);
    QCOMPARE(view.buffer().pixels(), pixels);

    // A new size takes a new buffer, of that size.
    view.resize(320, 200);
    QTRY_COMPARE(view.buffer().size(), QSize(320, 200));
    QCOMPARE(view.buffer().allocations(), allocations + 1);
}

void TestPixels::viewDrawsAnewOnAnotherMonitor_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QSize>("device");  // the view's size in device pixels there

    QTest::newRow("to scale 200 %") << "h768" << "dpr2" << QSize(640, 400);
    QTest::newRow("to scale 100 %") << "dpr2" << "h600" << QSize(320, 200);
    // Between scales of Qt's own a window keeps its logical size (Qt 6.4) or
    // its size in device pixels (Qt 6.8): no size here, the one it has there.
    QTest::newRow("to scale 200 % by DPI") << "h768" << "dpi192" << QSize();
    QTest::newRow("from scale 200 % by DPI to 100 %") << "dpi192" << "h600" << QSize();
    QTest::newRow("same scale, another size") << "h768" << "h480" << QSize(320, 200);
}

// A view moved to another monitor shows the pattern at that monitor's
// scale and for that monitor's size, pixel for pixel.
void TestPixels::viewDrawsAnewOnAnotherMonitor()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QSize, device);
    render::Settings().pattern = render::PATTERN_SWEEP;  // its lines follow the screen's width
    CQuelvarinView view;
    ShowOn(view, ScreenNamed(from), QSize(320, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(view.paintCount() > 0);

    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(view);
    QScreen* target = ScreenNamed(to);
    view.setScreen(target);
    view.move(target->geometry().topLeft() + QPoint(10, 10));
    QTRY_COMPARE(view.screen(), target);
    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(view);
    if (device.isEmpty()) {
        // The view's size there in logical pixels is Qt's to choose; its
        // size in device pixels is that at the monitor's scale.
        const qreal ratio = target->devicePixelRatio();
        QTRY_COMPARE(view.buffer().size(), QSize(qRound(view.width() * ratio), qRound(view.height() * ratio)));
        device = view.buffer().size();
    }
    QTRY_COMPARE(view.buffer().size(), device);
    const QSize screen = ScreenDeviceSize(*target);
    CanvasBuffer expected;
    expected.Render(device, render::CanvasFit::KeepAspect, 0xFF000000u | view.palette().color(QPalette::Base).rgb(),
                    {screen.width(), screen.height(), 0});
    const CanvasBuffer& shown = view.buffer();
    for (int y = 0; y < device.height(); ++y) {
        QVERIFY2(memcmp(shown.pixels() + y * shown.stride(), expected.pixels() + y * expected.stride(),
                        device.width() * 4) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
}

// The pattern is drawn when the settings, the size or the screen change; a
// paint that changes nothing copies the picture (the view) or leaves it
// where it is (full screen, in its backing store), and shows the same pixels.
void TestPixels::paintThatChangesNothingDrawsNothing()
{
    render::Settings().pattern = render::PATTERN_GRID;
    QWidget mainWindow;
    auto* view = new CQuelvarinView(&mainWindow);
    ShowOn(mainWindow, ScreenNamed("h768"), QSize(300, 200));
    view->resize(300, 200);
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    QTRY_VERIFY(view->paintCount() > 0);
    const QImage before = view->buffer().Picture(1.0).copy();
    int draws = view->buffer().drawCount();
    for (int i = 0; i < 3; ++i) view->repaint();
    QCOMPARE(view->buffer().drawCount(), draws);
    QCOMPARE(view->grab().toImage().convertToFormat(QImage::Format_RGB32), before);

    // A key, a new size: drawn once each.
    QTest::keyClick(view, Qt::Key_F5);
    view->repaint();
    QCOMPARE(view->buffer().drawCount(), ++draws);
    QVERIFY(view->buffer().Picture(1.0) != before);
    view->resize(320, 200);
    view->repaint();
    QCOMPARE(view->buffer().drawCount(), ++draws);

    view->OpenFullScreen();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->paintCount() > 0);
    const int fullScreenDraws = window->buffer().drawCount();
    const int paints = window->paintCount();
    for (int i = 0; i < 3; ++i) window->repaint();
    QVERIFY(window->paintCount() >= paints + 3);
    QCOMPARE(window->buffer().drawCount(), fullScreenDraws);
    QTest::keyClick(window, Qt::Key_R);  // the red channel off
    QTRY_COMPARE(window->buffer().drawCount(), fullScreenDraws + 1);
    window->close();
    QTRY_VERIFY(FullScreenWindows().isEmpty());
    render::Settings().redMask = 255;
}

void TestPixels::fullScreenCoversTheMonitor_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("device");

    QTest::newRow("1024 x 768") << "h768" << QSize(1024, 768);
    QTest::newRow("1600 x 900") << "h900" << QSize(1600, 900);
    QTest::newRow("1920 x 1080 at 125 % by DPI") << "dpi120" << QSize(1920, 1080);
    QTest::newRow("1600 x 1200 at 200 % by DPI") << "dpi192" << QSize(1600, 1200);
    QTest::newRow("1600 x 1200 at 200 % by pixel ratio") << "dpr2" << QSize(1600, 1200);
}

void TestPixels::fullScreenCoversTheMonitor()
{
    QFETCH(QString, screen);
    QFETCH(QSize, device);
    QScreen* s = ScreenNamed(screen);

    // The monitor showing the main window is the one covered.
    QWidget mainWindow;
    auto* view = new CQuelvarinView(&mainWindow);
    ShowOn(mainWindow, s, QSize(300, 200));
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    view->OpenFullScreen();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->paintCount() > 0);
    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(*window);

    QCOMPARE(window->screen(), s);
    QCOMPARE(window->geometry(), s->geometry());
    QCOMPARE(window->buffer().size(), device);
    QCOMPARE(ScreenDeviceSize(*s), device);
    QCOMPARE(MetricsOfScreenShowing(*window, 0).width, device.width());
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->isActiveWindow());
}

void TestPixels::fullScreenWithoutPatternIsBlack()
{
    for (std::int32_t code : {8, 0, 12}) {
        render::Settings().pattern = code;
        CQuelvarinView view;
        ShowOn(view, ScreenNamed("h480"), QSize(100, 100));
        view.OpenFullScreen();
        CFullScreenWnd* window = FullScreenWindows().value(0);
        QVERIFY(window != nullptr);
        QTRY_VERIFY(window->paintCount() > 0);
        const CanvasBuffer& buffer = window->buffer();
        QCOMPARE(buffer.size(), QSize(640, 480));
        for (int y = 0; y < 480; y += 3) {
            for (int x = 0; x < 640; x += 3) QCOMPARE(BufferPixel(buffer, x, y), 0xFF000000u);
        }
        window->close();
        QTRY_VERIFY(FullScreenWindows().isEmpty());
    }
}

void TestPixels::fullScreenPaintsWithoutBackingStore_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("device");

    QTest::newRow("1024 x 768") << "h768" << QSize(1024, 768);
    QTest::newRow("1600 x 1200 at 200 % by DPI") << "dpi192" << QSize(1600, 1200);
    QTest::newRow("1600 x 1200 at 200 % by pixel ratio") << "dpr2" << QSize(1600, 1200);
}

// Where the window's pixels are not a buffer of its device size (here: a
// picture of the window), it draws into a buffer of its own and shows that
// 1:1: the picture is the one its own paint drew.
void TestPixels::fullScreenPaintsWithoutBackingStore()
{
    QFETCH(QString, screen);
    QFETCH(QSize, device);
    render::Settings().pattern = render::PATTERN_TESTCARD;
    render::Settings().thickLines = 1;
    QWidget mainWindow;
    auto* view = new CQuelvarinView(&mainWindow);
    ShowOn(mainWindow, ScreenNamed(screen), QSize(300, 200));
    view->OpenFullScreen();
    CFullScreenWnd* window = FullScreenWindows().value(0);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->paintCount() > 0);
    QUELVARIN_SKIP_WHERE_QT_DRAWS_NOT_AT_THE_SCREENS_RATIO(*window);
    const CanvasBuffer& buffer = window->buffer();
    QCOMPARE(buffer.size(), device);
    // What the window's own paint drew, straight into the backing store or
    // (where the platform's store does not fit) into its own buffer.
    const QImage painted = QImage(reinterpret_cast<const uchar*>(buffer.pixels()), device.width(),
                                  device.height(), buffer.stride() * 4, QImage::Format_RGB32)
                               .copy();

    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!buffer.borrowed());
    QCOMPARE(buffer.size(), device);
    QCOMPARE(shown.size(), device);
    for (int y = 0; y < device.height(); ++y) {
        const auto* row = reinterpret_cast<const uchar*>(buffer.pixels() + y * buffer.stride());
        QVERIFY2(memcmp(shown.constScanLine(y), row, device.width() * 4) == 0,
                 qPrintable(QStringLiteral("row %1 differs from the buffer").arg(y)));
        QVERIFY2(memcmp(shown.constScanLine(y), painted.constScanLine(y), device.width() * 4) == 0,
                 qPrintable(QStringLiteral("row %1 differs from the window's own paint").arg(y)));
    }
}

QTEST_MAIN(TestPixels)
#include "tst_pixels.moc"
