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
#include <QWidget>

class QWindow;

namespace app {

class CloseAfterFrame : public QObject {
public:
    CloseAfterFrame();

    // Closes `window` now, or where Qt needs it, once Qt has handled that
    // answer: at its next update request, or after kBoundMs where the
    // compositor never answers. A second call while it waits changes
    // nothing.
    void Close(QWidget& window);

    static constexpr int kBoundMs = 500;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Go();

    QPointer<QWidget> window_;
    QPointer<QWindow> watched_;
    QTimer bound_;
};

}  // namespace app
