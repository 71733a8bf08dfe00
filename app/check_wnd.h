// The exactness check's full-screen window: the one-pixel checkerboard, an
// extra or a pattern over the whole monitor while the desktop's picture of
// it is grabbed, then the result over it until a key or a click.
#pragma once

#include "app/full_screen_wnd.h"
#include "gdi/pixel_buffer.h"
#include "render/extras.h"

#include <optional>
#include <string>
#include <vector>

class QScreen;

namespace app {

class CheckWnd : public CFullScreenWnd {
    Q_OBJECT

public:
    // Opens over the whole of `screen`, top-most and with the keyboard,
    // showing `extra` or, without one, the pattern of render::Settings(). It
    // deletes itself once closed.
    static CheckWnd* Open(QScreen* screen, const std::optional<render::ExtraView>& extra);

    // A copy of the picture drawn last, or an empty image before the first.
    gdi::Image DrawnPicture() const;

    // Shows `lines` over the picture from now on; a key or a left click
    // then closes the window.
    void ShowResult(const std::vector<std::string>& lines);
    bool showsResult() const { return !result_.empty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnPatternKey(int vk) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CheckWnd(QScreen* screen, const std::optional<render::ExtraView>& extra);

    std::vector<std::string> result_;
    gdi::Image shown_;  // the picture with the result over it
};

}  // namespace app
