// The program's icon as the dialogs show it.
#pragma once

#include <QRect>

class QLabel;
class QWidget;

namespace app {

// A label at the given place showing the application's window icon at the
// largest square size that fits, centred; empty when no icon is set.
QLabel* MakeIconLabel(const QRect& geometry, QWidget* parent);

}  // namespace app
