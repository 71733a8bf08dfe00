#include "app/first_shown.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace app {
namespace {

// Watches the window for its first expose, for at most `bound`
// milliseconds. The widget paints its window while it handles that event,
// so `then` is queued to run after it.
class FirstExpose : public QObject {
public:
    FirstExpose(QWidget& widget, std::function<void()> then, int bound)
        : QObject(&widget), window_(widget.windowHandle()), then_(std::move(then))
    {
        window_->installEventFilter(this);
        QTimer::singleShot(bound, this, &FirstExpose::Go);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) Go();
        return false;
    }

private:
    // Once only: the expose or the bound, whichever comes first.
    void Go()
    {
        if (!then_) return;
        if (window_ != nullptr) window_->removeEventFilter(this);
        QMetaObject::invokeMethod(parent(), std::exchange(then_, nullptr), Qt::QueuedConnection);
        deleteLater();
    }

    QPointer<QWindow> window_;
    std::function<void()> then_;
};

}  // namespace

void WhenFirstShown(QWidget& widget, std::function<void()> then, int bound)
{
    QWindow* window = widget.windowHandle();
    if (window == nullptr || window->isExposed()) {
        QMetaObject::invokeMethod(&widget, std::move(then), Qt::QueuedConnection);
        return;
    }
    new FirstExpose(widget, std::move(then), bound);
}

}  // namespace app
