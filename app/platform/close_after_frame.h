// Closing a window only once Qt has handled the compositor's answer to its
// last frame, where Qt needs that: Qt 6.4.2 and earlier on Wayland handle
// that answer on an event thread of their own, and a window hidden on the
// main thread at that very moment frees the answer's object a second time,
// and the program aborts (Qt 6.4.3 and later lock both sides). Qt delivers a
// window's update request only once no answer is on its way or being
// handled, so a window that closes then closes safely.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

namespace app {

class CloseAfterFrame : public QObject {
public:
    CloseAfterFrame();

    // True when `window` may close now. Else asks Qt for the moment it may,
    // calls `close` then, and returns false; a compositor that never
    // answers delays the close by kBoundMs at most. While it waits, it
    // returns false again.
    bool Ready(QWidget& window, std::function<void()> close);

    static constexpr int kBoundMs = 500;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Go();

    QPointer<QWindow> watched_;
    std::function<void()> close_;
    QTimer bound_;
    bool waiting_ = false;
    bool ready_ = false;
};

}  // namespace app
