#include "app/platform/frame_placement.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <QWindow>

namespace app {
namespace {

QMargins FrameMargins(QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Fits the window into its frame rectangle once the frame's margins are
// known, then goes.
class FrameFitter : public QObject {
public:
    FrameFitter(QWidget& window, const QRect& frame) : QObject(&window), window_(window), frame_(frame)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        if (!window_.isVisible()) return false;
        const QMargins margins = FrameMargins(window_);
        if (margins.isNull()) return false;
        window_.removeEventFilter(this);
        deleteLater();
        if (window_.isMaximized() || window_.isFullScreen()) return false;
        window_.setGeometry(frame_.marginsRemoved(margins));
        return false;
    }

private:
    QWidget& window_;
    QRect frame_;
};

}  // namespace

void PlaceFrame(QWidget& window, const QRect& frame)
{
    window.winId();
    const QMargins margins = FrameMargins(window);
    window.setGeometry(frame.marginsRemoved(margins));
    if (margins.isNull()) new FrameFitter(window, frame);
}

}  // namespace app
