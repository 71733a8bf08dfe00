// The frame of the program's dialogs: fixed-size modal boxes whose title bar
// has a close button only, with or without an owner window.
#pragma once

#include <Qt>

namespace app {

inline constexpr Qt::WindowFlags kDialogFrame =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

}  // namespace app
