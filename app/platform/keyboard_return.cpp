#include "app/platform/keyboard_return.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace app {
namespace {

// Activates `window` once the current event has been handled, if it is
// still shown then.
void ActivateLater(QWidget* window)
{
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window->isVisible()) window->activateWindow();
        },
        Qt::QueuedConnection);
}

}  // namespace

KeyboardReturn::KeyboardReturn(QWidget* mainWindow) : QObject(mainWindow), mainWindow_(mainWindow)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !widget->isWindow() || event->spontaneous()) return false;

    if (event->type() == QEvent::Show) {
        if (widget == mainWindow_) ActivateLater(mainWindow_);
        return false;
    }
    // Menus, tool tips and floating toolbars never take the keyboard from
    // the window they belong to; the other windows do while they are open,
    // and they close only at the user's word, given in them. (Whether the
    // window still has the keyboard cannot be asked here: one closed at
    // once may not have had word of it yet.)
    const Qt::WindowType type = widget->windowType();
    if (widget == mainWindow_ || (type != Qt::Window && type != Qt::Dialog)) return false;
    QWidget* owner = widget->parentWidget() != nullptr ? widget->parentWidget()->window() : mainWindow_;
    ActivateLater(owner);
    return false;
}

}  // namespace app
