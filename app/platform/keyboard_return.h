// Who has the keyboard. With no window manager nobody gives it to a window
// that shows or back to one that was covered, so the program does it itself:
// the main window takes the keyboard when it shows, and when a window of ours
// that had it goes away (the full-screen window, a dialog, a message box),
// the window it came from takes it back.
#pragma once

#include <QObject>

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
    QWidget* mainWindow_;
};

}  // namespace app
