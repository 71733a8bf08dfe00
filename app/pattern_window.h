// What the two pattern windows, the view and the full-screen window, share:
// keys go to the window's key table by virtual-key code, Tab is a key like
// any other, and focus changes repaint nothing.
#pragma once

#include <QWidget>

namespace app {

class PatternWindow : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    // A pressed key that is no system key (see IsSystemKey), by its
    // virtual-key code: VK_NONE for a key without one.
    virtual void OnPatternKey(int vk) = 0;

    void keyPressEvent(QKeyEvent* event) final;
    bool focusNextPrevChild(bool) final { return false; }
    void focusInEvent(QFocusEvent*) final {}
    void focusOutEvent(QFocusEvent*) final {}
};

}  // namespace app
