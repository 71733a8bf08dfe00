// The program's command line: its own options, Qt's options, and a FILE.
// Parsed before any display is opened, so --help, --version and a usage
// error need no window system.
#pragma once

#include "render/extras.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QScreen;

namespace app {

// What the command line asks of the start-up.
struct StartOptions {
    bool fullScreen = false;                // --fullscreen
    std::optional<std::int32_t> pattern;    // --pattern NAME|CODE
    std::string screen;                     // --screen N|NAME; empty: the primary monitor
    bool everyScreen = false;               // --screen all: full screen on every monitor
    bool userSettings = false;              // --user-settings
    std::optional<std::string> file;        // the FILE argument
    std::optional<render::Extra> extra;     // --extra NAME: only the extra, full screen
    bool check = false;                     // --check: whether the picture reaches the screen exactly
    std::optional<std::string> checkSave;   // --check-save FILE: the grab and its differences as PNG
};

struct CommandLine {
    enum class Action { Start, Help, Version, UsageError };
    Action action = Action::Start;
    StartOptions options;
    std::string error;  // one line, for Action::UsageError
    // argv[0] and the options meant for Qt (-platform NAME, -display D, ...),
    // pointing into the argv given, ending with a null pointer: the command
    // line to give QApplication.
    std::vector<char*> qtArguments;
};

CommandLine ParseCommandLine(int argc, char** argv);

// The --help text, the --version line and a usage error's lines (the error,
// the usage, where to find more), each ending with a newline.
std::string HelpText();
std::string VersionText();
std::string UsageErrorText(const std::string& error);

// The monitor that --screen names among Qt's screens: a number from 1 in
// their order, or a name. Null, with `error` saying which monitors there
// are, when none matches.
QScreen* FindScreen(const std::string& wanted, std::string& error);

}  // namespace app
