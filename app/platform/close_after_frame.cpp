#include "app/platform/close_after_frame.h"

#include "app/platform/platform_name.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWindow>

namespace app {
namespace {

// Whether Qt frees a frame answer twice when a window hides as it comes.
bool QtMayFreeTheAnswerTwice()
{
    return OnWayland() && QLibraryInfo::version() < QVersionNumber(6, 4, 3);
}

}  // namespace

CloseAfterFrame::CloseAfterFrame()
{
    bound_.setSingleShot(true);
    bound_.setInterval(kBoundMs);
    connect(&bound_, &QTimer::timeout, this, &CloseAfterFrame::Go);
}

void CloseAfterFrame::Close(QWidget& window)
{
    if (bound_.isActive()) return;
    QWindow* shown = window.windowHandle();
    if (!QtMayFreeTheAnswerTwice() || shown == nullptr || !shown->isVisible()) {
        window.close();
        return;
    }
    window_ = &window;
    watched_ = shown;
    shown->installEventFilter(this);
    shown->requestUpdate();
    bound_.start();
}

bool CloseAfterFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != watched_ || event->type() != QEvent::UpdateRequest) return false;
    // The window is closing: it need not paint again. It closes now, before
    // anything can ask the compositor for another frame.
    Go();
    return true;
}

void CloseAfterFrame::Go()
{
    bound_.stop();
    if (watched_ != nullptr) watched_->removeEventFilter(this);
    watched_ = nullptr;
    // Closed meanwhile some other way: it closes no second time.
    if (window_ != nullptr && window_->isVisible()) window_->close();
    window_ = nullptr;
}

}  // namespace app
