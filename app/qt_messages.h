// Qt's own messages on standard error.
#pragma once

namespace app {

// Installs the program's handler of Qt's messages, before QApplication is
// made. Every message goes to standard error as Qt would write it, with any
// control characters escaped. While Qt starts, its messages are held back,
// and a fatal message (no platform plugin could start, the display went
// away) or an exit of Qt's own ends the program with one line that gives
// Qt's reasons and exit status 1, instead of an abort with a core dump.
void InstallQtMessageHandler();

// Qt has started: the messages held back are written, and a fatal message
// from now on is Qt's as ever.
void QtStarted();

}  // namespace app
