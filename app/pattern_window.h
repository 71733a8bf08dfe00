// What the two pattern windows, the view and the full-screen window, share:
// keys go to the window's key table by virtual-key code, Tab is a key like
// any other, and focus changes repaint nothing; where Qt's own pixels would
// be resampled, the picture shows through the device-pixel layer.
#pragma once

#include "app/canvas_buffer.h"
#include "app/platform/device_pixel_layer.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <optional>

class QWindow;

namespace app {

class PatternWindow : public QWidget {
    Q_OBJECT

public:
    // Asks for what the compositor tells of its outputs now, before the
    // first paint: nothing waits for the compositor in a paint.
    explicit PatternWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~PatternWindow() override;

    // The layer that shows the picture at the output's device pixels, where
    // Qt's own pixels would be resampled; null elsewhere.
    const DevicePixelLayer* layer() const { return layer_.get(); }

protected:
    // Shows the picture of `buffer` through the device-pixel layer over
    // `area` of `shown` (in its logical coordinates, decoration included);
    // false where there is no layer, and Qt's own pixels show it. It never
    // waits for the compositor: a picture it is not ready for follows as
    // soon as it is, with the settings of that moment.
    bool PaintThroughLayer(QWindow* shown, QRect area, CanvasBuffer& buffer, render::CanvasFit fit,
                           gdi::Pixel background, int paletteSize, bool pattern = true);

    // A pressed key that is no system key (see IsSystemKey), by its
    // virtual-key code: VK_NONE for a key without one.
    virtual void OnPatternKey(int vk) = 0;

    void keyPressEvent(QKeyEvent* event) final;
    bool focusNextPrevChild(bool) final { return false; }
    void focusInEvent(QFocusEvent*) final {}
    void focusOutEvent(QFocusEvent*) final {}

private:
    // Watches `shown` for what ends or changes the layer.
    void Watch(QWindow* shown);
    void DropLayer();
    // The picture again, as the last paint asked for it.
    void ShowAgain();

    std::unique_ptr<DevicePixelLayer> layer_;
    // What the need for the layer was last decided from.
    std::optional<DevicePixelLayer::Grounds> decided_;
    QPointer<QWindow> watched_;
    // What the last paint through the layer asked for.
    struct Request {
        QPointer<QWindow> shown;
        QRect area;
        CanvasBuffer* buffer = nullptr;
        render::CanvasFit fit = render::CanvasFit::Stretch;
        gdi::Pixel background = 0;
        int paletteSize = 0;
        bool pattern = true;
    };
    Request last_;
};

}  // namespace app
