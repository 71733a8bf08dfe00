#include "app/first_shown.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace app {
namespace {

// Watches the window for its first expose. The widget paints its window
// while it handles that event, so `then` is queued to run after it.
class FirstExpose : public QObject {
public:
    FirstExpose(QWidget& widget, std::function<void()> then) : QObject(&widget), then_(std::move(then))
    {
        widget.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(parent(), std::move(then_), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

void WhenFirstShown(QWidget& widget, std::function<void()> then)
{
    QWindow* window = widget.windowHandle();
    if (window == nullptr || window->isExposed()) {
        QMetaObject::invokeMethod(&widget, std::move(then), Qt::QueuedConnection);
        return;
    }
    new FirstExpose(widget, std::move(then));
}

}  // namespace app
