#include "app/pattern_window.h"

#include "app/key_table.h"

#include <QKeyEvent>

namespace app {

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

}  // namespace app
