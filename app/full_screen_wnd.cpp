#include "app/full_screen_wnd.h"

#include "app/key_table.h"
#include "app/platform/device_pixel_layer.h"
#include "app/screen_metrics.h"
#include "render/display_settings.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace app {

CFullScreenWnd* CFullScreenWnd::Open(QScreen* screen)
{
    auto* window = new CFullScreenWnd(screen);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CFullScreenWnd::ShowAlone()
{
    show();
    raise();
    activateWindow();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible()) activateWindow();
        },
        Qt::QueuedConnection);
}

CFullScreenWnd::CFullScreenWnd(QScreen* screen)
    : PatternWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // the main window alone keeps the program running
    setAttribute(Qt::WA_OpaquePaintEvent);    // every paint covers the whole window
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(QCursor(QPixmap(QStringLiteral(":/cursor_transparent.xpm")), 0, 0));
    if (screen != nullptr) {
        setScreen(screen);
        // Without a window manager nothing sizes a full-screen window, so it
        // takes the monitor's geometry itself.
        setGeometry(screen->geometry());
    }
    setWindowState(Qt::WindowFullScreen);
}

CFullScreenWnd::~CFullScreenWnd() = default;

namespace {
// Black first: a pattern code without a pattern leaves the window black.
constexpr gdi::Pixel kBlack = 0xFF000000u;
}  // namespace

void CFullScreenWnd::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    const int depth = screen() != nullptr ? screen()->depth() : 0;
    const int paletteSize = PaletteSizeForDepth(depth);
    if (PaintThroughLayer(paletteSize)) return;
    const gdi::ScreenMetrics metrics = MetricsOfScreenShowing(*this, paletteSize);
    const QSize deviceSize = DeviceSize(*this);
    const auto key = CanvasBuffer::KeyOf(deviceSize, render::CanvasFit::Stretch, kBlack, metrics);
    QPainter painter(this);
    // Where the window system keeps this window's pixels in a buffer of its
    // device size, the pattern is drawn straight into it: no copy on the way
    // to the screen, and nothing at all while they hold it already. Anywhere
    // else (a picture of the widget, another kind of backing store) it is
    // drawn into a buffer of our own when it changes, and shown 1:1.
    if (const auto target = BackingStorePixels(painter, deviceSize)) {
        buffer_.RenderInto(*target, key, buffer_.LastDrew(*target, key));
        return;
    }
    buffer_.RenderOwn(key);
    painter.drawImage(QPointF(0, 0), buffer_.Picture(devicePixelRatio()));
}

bool CFullScreenWnd::PaintThroughLayer(int paletteSize)
{
    return PatternWindow::PaintThroughLayer(windowHandle(), rect(), buffer_, render::CanvasFit::Stretch,
                                            kBlack, paletteSize);
}

std::optional<gdi::PixelBuffer> CFullScreenWnd::BackingStorePixels(const QPainter& painter,
                                                                   QSize deviceSize) const
{
    QBackingStore* store = backingStore();
    if (store == nullptr || painter.paintEngine() == nullptr) return std::nullopt;
    // Only while this paint goes to the backing store itself.
    if (painter.paintEngine()->paintDevice() != store->paintDevice()) return std::nullopt;
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    if (image == nullptr || image->size() != deviceSize) return std::nullopt;
    if (image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied) {
        return std::nullopt;
    }
    if (image->bytesPerLine() % static_cast<qsizetype>(sizeof(gdi::Pixel)) != 0) return std::nullopt;
    return gdi::PixelBuffer{reinterpret_cast<gdi::Pixel*>(image->bits()), image->width(),
                            image->height(),
                            static_cast<int>(image->bytesPerLine() / sizeof(gdi::Pixel))};
}

void CFullScreenWnd::OnPatternKey(int vk)
{
    // Tab too: it closes the window like any other key not in the table.
    switch (ApplyFullScreenKey(render::Settings(), vk)) {
    case FullScreenKeyResult::Repaint:
        RedrawPattern();
        emit settingsChanged();
        break;
    case FullScreenKeyResult::Close:
        PostClose();
        break;
    case FullScreenKeyResult::Nothing:
        break;
    }
}

void CFullScreenWnd::mousePressEvent(QMouseEvent* event)
{
    // A left click closes; a right click does nothing.
    if (event->button() == Qt::LeftButton) PostClose();
}

void CFullScreenWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of a double-click already closed the window.
    event->accept();
}

void CFullScreenWnd::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

void CFullScreenWnd::RedrawPattern()
{
    // Through the layer the new picture goes straight to the compositor:
    // Qt's own pixels beneath it, unseen, need no repaint and no flush.
    if (layer() != nullptr && isVisible()) {
        ++paintCount_;
        if (PaintThroughLayer(PaletteSizeForDepth(screen() != nullptr ? screen()->depth() : 0))) return;
    }
    update();
}

void CFullScreenWnd::PostClose()
{
    QMetaObject::invokeMethod(this, [this] { closeAfterFrame_.Close(*this); }, Qt::QueuedConnection);
}

}  // namespace app
