#include "app/platform/close_after_frame.h"

#include "app/platform/platform_name.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWidget>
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

bool CloseAfterFrame::Ready(QWidget& window, std::function<void()> close)
{
    if (waiting_) return false;
    if (ready_) {
        ready_ = false;
        return true;
    }
    QWindow* shown = window.windowHandle();
    if (!QtMayFreeTheAnswerTwice() || shown == nullptr || !shown->isVisible()) return true;
    waiting_ = true;
    close_ = std::move(close);
    watched_ = shown;
    shown->installEventFilter(this);
    shown->requestUpdate();
    bound_.start();
    return false;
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
    if (!waiting_) return;
    bound_.stop();
    if (watched_ != nullptr) watched_->removeEventFilter(this);
    watched_ = nullptr;
    waiting_ = false;
    ready_ = true;
    const std::function<void()> close = std::move(close_);
    close_ = nullptr;
    close();
}

}  // namespace app
