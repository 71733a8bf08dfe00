// The full-screen window: the pattern stretched over the whole monitor, the
// pointer hidden, the view's keys, and any other key or a left click closes.
#pragma once

#include "app/canvas_buffer.h"
#include "app/pattern_window.h"
#include "app/platform/close_after_frame.h"

#include <memory>
#include <optional>

class QPainter;
class QScreen;

namespace app {

class CFullScreenWnd : public PatternWindow {
    Q_OBJECT

public:
    // Opens a new window over the whole of `screen`, top-most and active.
    // Nobody owns it: it deletes itself once closed.
    static CFullScreenWnd* Open(QScreen* screen);

    // The display settings changed elsewhere (in another full-screen
    // window): the pattern is drawn anew.
    void RedrawPattern();

    const CanvasBuffer& buffer() const { return buffer_; }
    int paintCount() const { return paintCount_; }
    ~CFullScreenWnd() override;

signals:
    // A key changed the display settings.
    void settingsChanged();
    // The window is closing; the view it covered shows again.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnPatternKey(int vk) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    explicit CFullScreenWnd(QScreen* screen);
    // Shows the window top-most and active where it is the program's only
    // window (an extra, the check): with no window manager nobody hands a
    // new window the keyboard, so it takes it once it is on the screen.
    void ShowAlone();
    CanvasBuffer& canvas() { return buffer_; }
    // Closes the window once the current event has been handled, and where
    // Qt needs it, once Qt has handled the compositor's answer to its last
    // frame (close_after_frame.h).
    void PostClose();

private:
    // The pixels of the window's backing store, when `painter` paints on it
    // and it is a 32-bit image of the window's device size.
    std::optional<gdi::PixelBuffer> BackingStorePixels(const QPainter& painter,
                                                       QSize deviceSize) const;

    // Shows the pattern through the device-pixel layer; false where there is
    // none.
    bool PaintThroughLayer(int paletteSize);

    CanvasBuffer buffer_;
    int paintCount_ = 0;
    CloseAfterFrame closeAfterFrame_;
};

}  // namespace app
