#include "app/quelvarin_view.h"

#include "app/command_ids.h"
#include "app/dialogs/dialogs.h"
#include "app/first_shown.h"
#include "app/full_screen_wnd.h"
#include "app/key_table.h"
#include "app/platform/device_pixel_layer.h"
#include "app/screen_metrics.h"
#include "render/display_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace app {
namespace {

using render::DisplaySettings;

constexpr char kWarningText[] = "You need at least 16 bit high color\nfor proper program operation";
constexpr char kWarningCaption[] = "Just want you to know";

int DepthOfScreen(const QWidget& widget)
{
    return widget.screen() != nullptr ? widget.screen()->depth() : 0;
}

gdi::Pixel ToPixel(const QColor& colour)
{
    return 0xFF000000u | static_cast<gdi::Pixel>(colour.rgb() & 0xFFFFFFu);
}

}  // namespace

CQuelvarinView::CQuelvarinView(QWidget* parent)
    : PatternWindow(parent), depthProbe_(DepthOfScreen)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers the whole view
    setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(1, 1);
}

CQuelvarinView::~CQuelvarinView() = default;

void CQuelvarinView::SetDepthProbe(DepthProbe probe)
{
    depthProbe_ = probe ? std::move(probe) : DepthProbe(DepthOfScreen);
}

bool CQuelvarinView::HandlesCommand(int id)
{
    switch (id) {
    case ID_VIEW_FULLSCREEN:
    case ID_PATTERN_TESTCARD:
    case ID_PATTERN_GRID:
    case ID_PATTERN_BARS75:
    case ID_PATTERN_BARS75_RED:
    case ID_PATTERN_GRID_CIRCLE:
    case ID_PATTERN_SAW:
    case ID_PATTERN_SWEEP:
    case ID_PATTERN_STEPS:
    case ID_PATTERN_BARS75_GREY:
    case ID_PATTERN_BARS100:
    case ID_CHANNEL_RED:
    case ID_CHANNEL_GREEN:
    case ID_CHANNEL_BLUE:
    case ID_OPTIONS_TEXT:
    case ID_OPTIONS_THICK_LINES:
    case ID_OPTIONS_CHANGE_TEXT:
    case ID_HELP_WELCOME:
        return true;
    default:
        return false;
    }
}

void CQuelvarinView::OnCommand(int id)
{
    DisplaySettings& s = render::Settings();
    switch (id) {
    case ID_VIEW_FULLSCREEN: OpenFullScreen(); return;  // the new window covers the view
    case ID_PATTERN_TESTCARD: s.pattern = render::PATTERN_TESTCARD; break;
    case ID_PATTERN_GRID: s.pattern = render::PATTERN_GRID; break;
    case ID_PATTERN_BARS75: s.pattern = render::PATTERN_BARS75; break;
    case ID_PATTERN_BARS75_RED: s.pattern = render::PATTERN_BARS75_RED; break;
    case ID_PATTERN_GRID_CIRCLE: s.pattern = render::PATTERN_GRID_CIRCLE; break;
    // No test of the low-colour state here: the command is disabled then.
    case ID_PATTERN_SAW: s.pattern = render::PATTERN_SAW; break;
    case ID_PATTERN_SWEEP: s.pattern = render::PATTERN_SWEEP; break;
    case ID_PATTERN_STEPS: s.pattern = render::PATTERN_STEPS; break;
    case ID_PATTERN_BARS75_GREY: s.pattern = render::PATTERN_BARS75_GREY; break;
    case ID_PATTERN_BARS100: s.pattern = render::PATTERN_BARS100; break;
    case ID_CHANNEL_RED: s.ToggleChannel(&DisplaySettings::redMask); break;
    case ID_CHANNEL_GREEN: s.ToggleChannel(&DisplaySettings::greenMask); break;
    case ID_CHANNEL_BLUE: s.ToggleChannel(&DisplaySettings::blueMask); break;
    case ID_OPTIONS_TEXT: s.ToggleText(); break;
    case ID_OPTIONS_THICK_LINES: s.ToggleThickLinesByCommand(); break;
    case ID_OPTIONS_CHANGE_TEXT: RunChangeTextDialog(this); break;
    case ID_HELP_WELCOME:
        if (!RunWelcomeDialog(this)) {
            // Not agreeing ends the program without closing the main window,
            // so the settings file is left as it was.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                Qt::QueuedConnection);
        }
        return;  // agreeing changes nothing, so nothing is repainted
    default: return;
    }
    Repaint();
}

void CQuelvarinView::OpenFullScreen()
{
    OpenFullScreenOn({window()->screen()}, {});
}

void CQuelvarinView::OpenFullScreenOnEveryMonitor()
{
    // The monitor of the main window comes last, so that its full-screen
    // window has the keyboard.
    QList<QPointer<QScreen>> screens;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != window()->screen()) screens.append(screen);
    screens.append(window()->screen());
    OpenFullScreenOn(screens, {});
}

void CQuelvarinView::OpenFullScreenOn(QList<QPointer<QScreen>> screens, QList<QPointer<CFullScreenWnd>> group)
{
    // A monitor unplugged meanwhile is left out; a group that has closed
    // meanwhile opens no more.
    while (!screens.isEmpty() && screens.first() == nullptr) screens.removeFirst();
    const bool closed = std::any_of(group.begin(), group.end(),
                                    [](const auto& other) { return other == nullptr || !other->isVisible(); });
    if (screens.isEmpty() || closed) return;

    CFullScreenWnd* fullScreen = CFullScreenWnd::Open(screens.takeFirst());
    connect(fullScreen, &CFullScreenWnd::settingsChanged, this, &CQuelvarinView::settingsChanged);
    // What changed in full screen shows here once the window has gone.
    connect(fullScreen, &CFullScreenWnd::closed, this, &CQuelvarinView::Repaint);
    for (CFullScreenWnd* other : group) {
        connect(fullScreen, &CFullScreenWnd::settingsChanged, other, &CFullScreenWnd::RedrawPattern);
        connect(other, &CFullScreenWnd::settingsChanged, fullScreen, &CFullScreenWnd::RedrawPattern);
        connect(fullScreen, &CFullScreenWnd::closed, other, &QWidget::close);
        connect(other, &CFullScreenWnd::closed, fullScreen, &QWidget::close);
    }
    group.append(fullScreen);
    // A compositor that stacks and focuses windows in the order they first
    // show gives the keyboard to the last.
    if (!screens.isEmpty()) {
        WhenFirstShown(*fullScreen, [self = QPointer(this), screens, group] {
            if (self != nullptr) self->OpenFullScreenOn(screens, group);
        });
    }
}

void CQuelvarinView::Repaint()
{
    update();
    emit settingsChanged();
}

void CQuelvarinView::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    window()->setWindowTitle(QStringLiteral("Quelvarin"));

    const int paletteSize = PaletteSizeForDepth(depthProbe_(*this));
    const gdi::Pixel background = ToPixel(palette().color(QPalette::Base));
    // While the low-colour warning is due or open, the background alone
    // shows behind it; the pattern follows once it has been closed.
    const bool pattern = !LowColourWarningDue(paletteSize);
    if (PaintThroughLayer(paletteSize, background, pattern)) return;
    // The picture is drawn when it changes; a paint that changes nothing
    // copies it.
    buffer_.RenderOwn(CanvasBuffer::KeyOf(DeviceSize(*this), render::CanvasFit::KeepAspect, background,
                                          MetricsOfScreenShowing(*this, paletteSize), pattern));
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), buffer_.Picture(devicePixelRatio()));
}

bool CQuelvarinView::PaintThroughLayer(int paletteSize, gdi::Pixel background, bool pattern)
{
    QWindow* shown = window()->windowHandle();
    if (shown == nullptr) return false;
    // The window's surface begins at its decoration, where Qt draws one.
    const QPoint origin = mapTo(window(), QPoint(0, 0)) +
                          QPoint(shown->frameMargins().left(), shown->frameMargins().top());
    return PatternWindow::PaintThroughLayer(shown, QRect(origin, size()), buffer_,
                                            render::CanvasFit::KeepAspect, background, paletteSize,
                                            pattern);
}

bool CQuelvarinView::LowColourWarningDue(int paletteSize)
{
    if (render::Settings().lowColour != 0) return false;
    if (warningOpen_) return true;
    if (paletteSize != 16 && paletteSize != 256) return false;
    // A modal box cannot run inside a paint event in Qt; it opens as soon
    // as this paint is done.
    warningOpen_ = true;
    QMetaObject::invokeMethod(this, &CQuelvarinView::ShowLowColourWarning, Qt::QueuedConnection);
    return true;
}

void CQuelvarinView::ShowLowColourWarning()
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kWarningCaption),
                    QString::fromLatin1(kWarningText), QMessageBox::Ok, this);
    box.exec();
    warningOpen_ = false;
    render::Settings().lowColour = 1;  // for the rest of the process
    Repaint();
}

void CQuelvarinView::OnPatternKey(int vk)
{
    switch (ApplyViewKey(render::Settings(), vk)) {
    case ViewKeyResult::Repaint: Repaint(); break;
    case ViewKeyResult::OpenFullScreen: OpenFullScreen(); break;
    case ViewKeyResult::Nothing: break;
    }
}

void CQuelvarinView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OpenFullScreen();
}

}  // namespace app
