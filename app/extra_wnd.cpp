#include "app/extra_wnd.h"

#include "render/extra_keys.h"

#include <QMetaObject>

namespace app {

ExtraWnd* ExtraWnd::Open(QScreen* screen, const render::ExtraView& view)
{
    auto* window = new ExtraWnd(screen, view);
    window->show();
    window->raise();
    window->activateWindow();
    // With no window manager nobody hands a new window the keyboard: it
    // takes it once it is on the screen.
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window->isVisible()) window->activateWindow();
        },
        Qt::QueuedConnection);
    return window;
}

ExtraWnd::ExtraWnd(QScreen* screen, const render::ExtraView& view) : CFullScreenWnd(screen), view_(view)
{
    setAttribute(Qt::WA_QuitOnClose, true);
    canvas().ShowExtra(view_);
}

void ExtraWnd::OnPatternKey(int vk)
{
    switch (render::ApplyExtraKey(view_, vk)) {
    case render::ExtraKeyResult::Repaint:
        canvas().ShowExtra(view_);
        RedrawPattern();
        break;
    case render::ExtraKeyResult::Close:
        PostClose();
        break;
    case render::ExtraKeyResult::Nothing:
        break;
    }
}

}  // namespace app
