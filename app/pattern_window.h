// What the two pattern windows, the view and the full-screen window, share:
// keys go to the window's key table by virtual-key code, Tab is a key like
// any other, and focus changes repaint nothing; where Qt's own pixels would
// be resampled, the picture shows through the device-pixel layer.
#pragma once

#include "app/canvas_buffer.h"

#include <QRect>
#include <QWidget>

#include <memory>

class QWindow;

namespace app {

class DevicePixelLayer;

class PatternWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    ~PatternWindow() override;

    // The layer that shows the picture at the output's device pixels, where
    // Qt's own pixels would be resampled; null elsewhere.
    const DevicePixelLayer* layer() const { return layer_.get(); }

protected:
    // Shows the picture of `buffer` through the device-pixel layer over
    // `area` of `shown` (in its logical coordinates, decoration included);
    // false where there is no layer, and Qt's own pixels show it.
    bool PaintThroughLayer(QWindow* shown, QRect area, CanvasBuffer& buffer, render::CanvasFit fit,
                           gdi::Pixel background, int paletteSize, bool pattern = true);
    // Qt lets go of the window's surface when it hides, and the layer with it.
    void hideEvent(QHideEvent* event) override;

    // A pressed key that is no system key (see IsSystemKey), by its
    // virtual-key code: VK_NONE for a key without one.
    virtual void OnPatternKey(int vk) = 0;

    void keyPressEvent(QKeyEvent* event) final;
    bool focusNextPrevChild(bool) final { return false; }
    void focusInEvent(QFocusEvent*) final {}
    void focusOutEvent(QFocusEvent*) final {}

private:
    std::unique_ptr<DevicePixelLayer> layer_;
    bool layerTried_ = false;
    bool screenWatched_ = false;
};

}  // namespace app
