// The commands that run the program's three dialogs. Each dialog is modal,
// centred over the owner's window (or on the screen when owner is null), and
// blocks the owner's window while it is open.
#pragma once

class QWidget;

namespace app {

// Change text. Copies the current captions of render::Settings() into the dialog,
// runs it, and copies the dialog's captions back whichever button closed it: after
// Cancel they are the values the Default or Set as default button last left, or the
// old captions when neither was pressed. Set as default changes the default captions
// at once. The caller repaints its view afterwards, in every case.
void RunChangeTextDialog(QWidget* owner);

// Welcome. True when the user agreed; false when the user declined in any way
// ("I don't agree", Escape, closing the window). Changes nothing itself.
//
// What the caller must do on false:
// - First-run check at start-up (no readable settings file), owner null, before any
//   window exists: return 0 from main at once, without creating a window and without
//   running the save step.
// - Help › Welcome..., owner the main window: end the program at once without saving
//   the settings: call QCoreApplication::exit(0) and return. Do not close() the main
//   window or run any other path that saves the settings file.
// On true the caller goes on as before: start-up continues, the menu command does nothing more.
bool RunWelcomeDialog(QWidget* owner);

// About quelvarin. Dismissed by OK, Escape or closing the window.
void RunAboutBox(QWidget* owner);

}  // namespace app
