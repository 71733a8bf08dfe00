// The program's icon: eight colour bars over a red lower half, in 16 x 16
// and 32 x 32 pixels. The window manager shows it for every window, and the
// About and Welcome dialogs show it beside their text.
#pragma once

#include <QIcon>

namespace app {

QIcon ProgramIcon();

}  // namespace app
