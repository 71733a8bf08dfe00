// Who has the keyboard. With no window manager nobody gives it to a window
// that shows or back to one that was covered, so the program does it itself:
// the main window takes the keyboard when it shows, and when a window of ours
// that had it goes away (the full-screen window, a dialog, a message box),
// the window of ours on top then takes it back.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace app {

class KeyboardReturn : public QObject {
    Q_OBJECT

public:
    // Watches every window of the program for as long as `mainWindow` lives.
    explicit KeyboardReturn(QWidget* mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the keyboard to the window on top once the current event has
    // been handled: who that is is decided then, not now.
    void ReturnLater();
    // The window of ours that lies on top and takes the keyboard: the one
    // shown last of those still shown, or else the main window, which lies
    // beneath all the others; null when none is shown.
    QWidget* Top() const;

    QWidget* mainWindow_;
    // The windows other than the main window that take the keyboard while
    // they show, in the order they showed.
    QList<QPointer<QWidget>> shown_;
};

}  // namespace app
