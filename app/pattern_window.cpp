#include "app/pattern_window.h"

#include "app/key_table.h"
#include "app/platform/device_pixel_layer.h"
#include "app/platform/kept_wayland.h"

#include <QKeyEvent>
#include <QWindow>

namespace app {

PatternWindow::PatternWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // A new mode or scale, or a monitor plugged in or out: the picture
    // again, and the need for the layer decided again, at the sizes of now.
    if (KeptWayland* kept = KeptWayland::Get())
        connect(kept, &KeptWayland::outputsChanged, this, qOverload<>(&QWidget::update));
}

PatternWindow::~PatternWindow()
{
    // QWidget's destructor hides the window yet, after the layer is gone.
    if (watched_ != nullptr) disconnect(watched_, nullptr, this, nullptr);
    DropLayer();
}

void PatternWindow::keyPressEvent(QKeyEvent* event)
{
    const int vk = VirtualKeyOf(*event);
    // Alt, F10 and keys pressed with Alt are system keys: the menu's, never
    // the key tables'.
    if (IsSystemKey(vk, event->modifiers().testFlag(Qt::AltModifier))) {
        event->ignore();
        return;
    }
    OnPatternKey(vk);
}

void PatternWindow::Watch(QWindow* shown)
{
    if (watched_ != shown) {
        if (watched_ != nullptr) disconnect(watched_, nullptr, this, nullptr);
        watched_ = shown;
        // On another monitor the layer may have another scale, or be needed
        // where it was not.
        connect(shown, &QWindow::screenChanged, this, [this] {
            DropLayer();
            update();
        });
        // Qt destroys the window's surface as it hides, and the layer's
        // surface must go before it: the window says it hides first.
        connect(shown, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible) DropLayer();
        });
    }
}

void PatternWindow::DropLayer()
{
    layer_.reset();
    decided_.reset();
}

bool PatternWindow::PaintThroughLayer(QWindow* shown, QRect area, CanvasBuffer& buffer,
                                      render::CanvasFit fit, gdi::Pixel background, int paletteSize,
                                      bool pattern)
{
    if (shown == nullptr) return false;
    Watch(shown);
    // Decided again whenever the window's scale or screen, or its output's
    // mode or logical size, has changed: a window opened at 100 % needs the
    // layer once the monitor is set to 150 %, and one at 150 % no longer at
    // 200 %.
    if (const auto grounds = DevicePixelLayer::GroundsOf(*shown); decided_ != grounds) {
        decided_ = grounds;
        if (!DevicePixelLayer::Needed(*shown)) {
            layer_.reset();
        } else if (layer_ == nullptr) {
            layer_ = DevicePixelLayer::Over(*shown, [self = QPointer<PatternWindow>(this)] {
                // Called while Qt reads its connection: the picture follows after.
                if (self != nullptr)
                    QMetaObject::invokeMethod(self, &PatternWindow::ShowAgain, Qt::QueuedConnection);
            });
        }
    }
    if (layer_ == nullptr) return false;
    last_ = {shown, area, &buffer, fit, background, paletteSize, pattern};
    layer_->SetArea(area);
    const QSize screenSize = layer_->OutputDevicePixels();
    const auto key = CanvasBuffer::KeyOf(layer_->AreaDevicePixels(), fit, background,
                                         {screenSize.width(), screenSize.height(), paletteSize}, pattern);
    const auto result = layer_->Show(buffer.PictureNumber(key), [&](gdi::PixelBuffer target, bool holds) {
        buffer.RenderInto(target, key, holds);
    });
    switch (result) {
    case DevicePixelLayer::Result::Shown:
        // A picture at a new place shows with Qt's next commit of the window.
        if (layer_->awaitingWindow()) update();
        return true;
    case DevicePixelLayer::Result::Unchanged:
    case DevicePixelLayer::Result::Later:
        // Qt's own pixels lie beneath the layer, unseen: nothing is drawn there.
        return true;
    case DevicePixelLayer::Result::Never:
        break;
    }
    layer_.reset();  // no buffer at this size: Qt's own pixels instead
    return false;
}

void PatternWindow::ShowAgain()
{
    if (layer_ == nullptr || !isVisible() || last_.shown == nullptr || last_.buffer == nullptr) return;
    if (!PaintThroughLayer(last_.shown, last_.area, *last_.buffer, last_.fit, last_.background,
                           last_.paletteSize, last_.pattern))
        update();
}

}  // namespace app
