// An extra in full screen: the full-screen window showing solid colours, a
// checkerboard or the gamma chart in the screen's own pixels, with the
// extras' keys. It reads and changes no display settings.
#pragma once

#include "app/full_screen_wnd.h"
#include "render/extras.h"

class QScreen;

namespace app {

class ExtraWnd : public CFullScreenWnd {
    Q_OBJECT

public:
    // Opens the extra over the whole of `screen`, top-most and with the
    // keyboard. It deletes itself once closed, and the program ends then
    // unless another window keeps it.
    static ExtraWnd* Open(QScreen* screen, const render::ExtraView& view);

    const render::ExtraView& view() const { return view_; }

protected:
    void OnPatternKey(int vk) override;

private:
    ExtraWnd(QScreen* screen, const render::ExtraView& view);

    render::ExtraView view_;
};

}  // namespace app
