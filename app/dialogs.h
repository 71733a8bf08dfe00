// The three dialogs, opened by commands of the view and the main window.
#pragma once

class QWidget;

namespace app {

// Opens the Change text dialog over `owner`; the captions it sets are in
// render::Settings() when it returns.
void RunChangeTextDialog(QWidget* owner);

// Opens the Welcome dialog over `owner` (none at the first start). Returns
// false when the user does not agree.
bool RunWelcomeDialog(QWidget* owner);

// Opens the About box over `owner`.
void RunAboutBox(QWidget* owner);

}  // namespace app
