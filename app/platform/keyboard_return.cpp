#include "app/platform/keyboard_return.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace app {
namespace {

// Menus, tool tips and floating toolbars never take the keyboard from the
// window they belong to; the other windows do while they are open.
bool TakesKeyboard(const QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    return type == Qt::Window || type == Qt::Dialog;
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

    if (widget == mainWindow_) {
        if (event->type() == QEvent::Show) ReturnLater();
        return false;
    }
    if (!TakesKeyboard(*widget)) return false;
    shown_.removeAll(widget);
    shown_.removeAll(nullptr);
    if (event->type() == QEvent::Show) {
        // It takes the keyboard itself: the full-screen window asks for it,
        // and Qt gives it to a modal dialog.
        shown_.append(widget);
    } else {
        // It closes only at the user's word, given in it. (Whether it still
        // has the keyboard cannot be asked here: one closed at once may not
        // have had word of it yet.)
        ReturnLater();
    }
    return false;
}

void KeyboardReturn::ReturnLater()
{
    // Keys typed fast may open and close windows before this runs: a window
    // shown since then lies on top and keeps the keyboard it asked for, and
    // the main window beneath it must not take it back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWidget* top = Top()) top->activateWindow();
        },
        Qt::QueuedConnection);
}

QWidget* KeyboardReturn::Top() const
{
    for (auto it = shown_.crbegin(); it != shown_.crend(); ++it) {
        if (*it != nullptr && (*it)->isVisible()) return *it;
    }
    return mainWindow_->isVisible() ? mainWindow_ : nullptr;
}

}  // namespace app
