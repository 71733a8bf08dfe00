#include "app/extra_wnd.h"

#include "render/extra_keys.h"

namespace app {

ExtraWnd* ExtraWnd::Open(QScreen* screen, const render::ExtraView& view)
{
    auto* window = new ExtraWnd(screen, view);
    window->ShowAlone();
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
