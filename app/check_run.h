// quelvarin --check: opens full screen on the monitor (or on each), waits
// until the picture is on the screen, grabs what the desktop shows, compares
// it with what was drawn and reports, on standard output and over the
// picture, until a key or a click. Nothing is stored; the grab is dropped
// once compared (or saved, with --check-save).
#pragma once

#include "app/command_line.h"

namespace app {

// Runs the check inside the running QApplication's event loop and returns
// the exit status: 0 exact, 3 not exact, 4 not made, the worst of the
// monitors; 2 when --screen names no monitor.
int RunCheck(const StartOptions& options);

}  // namespace app
