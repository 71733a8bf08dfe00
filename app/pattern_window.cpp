#include "app/pattern_window.h"

#include "app/key_table.h"
#include "app/platform/device_pixel_layer.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace app {

PatternWindow::~PatternWindow() = default;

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

bool PatternWindow::PaintThroughLayer(QWindow* shown, QRect area, CanvasBuffer& buffer,
                                      render::CanvasFit fit, gdi::Pixel background, int paletteSize,
                                      bool pattern)
{
    if (shown == nullptr) return false;
    if (!layerTried_) {
        layerTried_ = true;
        layer_ = DevicePixelLayer::Over(*shown);
    }
    if (!screenWatched_) {
        screenWatched_ = true;
        // On another monitor the layer may have another scale, or be needed
        // where it was not.
        connect(shown, &QWindow::screenChanged, this, [this] {
            layer_.reset();
            layerTried_ = false;
            update();
        });
    }
    if (layer_ == nullptr) return false;
    layer_->SetArea(area);
    const QSize screenSize = layer_->ScreenDeviceSize();
    const auto key = CanvasBuffer::KeyOf(layer_->DeviceSize(), fit, background,
                                         {screenSize.width(), screenSize.height(), paletteSize}, pattern);
    bool holds = false;
    const gdi::PixelBuffer target = layer_->BeginFrame(buffer.PictureNumber(key), &holds);
    if (target.pixels == nullptr) {
        if (layer_->waiting()) {
            // The compositor still holds every buffer: the picture follows
            // once it hands one back.
            QTimer::singleShot(10, this, qOverload<>(&QWidget::update));
            return true;
        }
        layer_.reset();  // no buffer at this size: Qt's own pixels instead
        return false;
    }
    buffer.RenderInto(target, key, holds);
    if (layer_->EndFrame()) update();
    // Qt's own pixels lie beneath the layer, unseen: nothing is drawn there.
    return true;
}

void PatternWindow::hideEvent(QHideEvent* event)
{
    layer_.reset();
    layerTried_ = false;
    QWidget::hideEvent(event);
}

}  // namespace app
