// The pattern view: the main window's client area, showing the current
// pattern at 4:3 in its top-left corner, with every command and key that
// changes the display settings.
#pragma once

#include "app/canvas_buffer.h"
#include "app/pattern_window.h"

#include <QPointer>
#include <QScreen>

#include <functional>
#include <memory>

namespace app {

class CFullScreenWnd;

class CQuelvarinView : public PatternWindow {
    Q_OBJECT

public:
    explicit CQuelvarinView(QWidget* parent = nullptr);
    ~CQuelvarinView() override;

    // The colour depth of the display, in bits per pixel: 4 or 8 make a
    // 16- or 256-entry palette display, which the first paint warns about.
    // By default the depth of the screen showing the view.
    using DepthProbe = std::function<int(const QWidget&)>;
    void SetDepthProbe(DepthProbe probe);

    // The commands the view carries out; false for any other.
    static bool HandlesCommand(int id);
    void OnCommand(int id);

    // Opens a new full-screen window over the monitor showing the view.
    void OpenFullScreen();
    // Opens one full-screen window over each monitor, each once the one
    // before has shown, so that the last, on the monitor of the main window,
    // ends up with the keyboard. A key in any of them changes the settings
    // all of them show; when one closes, all close.
    void OpenFullScreenOnEveryMonitor();

    const CanvasBuffer& buffer() const { return buffer_; }
    int paintCount() const { return paintCount_; }

signals:
    // A command or key changed the display settings (or may have).
    void settingsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnPatternKey(int vk) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The low-colour check of a paint on a display with `paletteSize`
    // entries: true while the warning is due or open.
    bool LowColourWarningDue(int paletteSize);
    void ShowLowColourWarning();
    void Repaint();
    // Shows the view through the device-pixel layer; false where there is
    // none.
    bool PaintThroughLayer(int paletteSize, gdi::Pixel background, bool pattern);
    // The full-screen windows over `screens`, acting as one with those of
    // `group` already open: one over the first now, the next once it has
    // shown.
    void OpenFullScreenOn(QList<QPointer<QScreen>> screens, QList<QPointer<CFullScreenWnd>> group);

    DepthProbe depthProbe_;
    CanvasBuffer buffer_;
    bool warningOpen_ = false;
    int paintCount_ = 0;
};

}  // namespace app
