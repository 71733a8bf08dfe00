#include "app/command_line.h"

#include "app/screen_metrics.h"
#include "messages/quoted.h"
#include "render/pattern_names.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <string_view>

namespace app {

using messages::Quoted;

namespace {

constexpr const char* kProgram = "quelvarin";

// Qt's own options, which go to QApplication untouched.
constexpr const char* kQtOptionsWithValue[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle", "-session", "-display", "-geometry", "-name",
    "-style", "-stylesheet",
};
constexpr const char* kQtOptionsAlone[] = {"-reverse", "-widgetcount"};
constexpr const char* kQtOptionsJoined[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

bool OneOf(std::string_view arg, const auto& table)
{
    for (const char* entry : table) {
        if (arg == entry) return true;
    }
    return false;
}

bool StartsWithOneOf(std::string_view arg, const auto& table)
{
    for (const char* entry : table) {
        if (arg.starts_with(entry)) return true;
    }
    return false;
}

std::string UsageLine()
{
    return std::string("Usage: ") + kProgram + " [options] [FILE]\n";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv)
{
    CommandLine result;
    StartOptions& o = result.options;
    if (argc > 0) result.qtArguments.push_back(argv[0]);
    auto fail = [&](std::string message) {
        result.action = CommandLine::Action::UsageError;
        result.error = std::move(message);
        return result;
    };
    auto positional = [&](const char* arg) {
        if (o.file) return false;
        o.file = arg;
        return true;
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                if (!positional(argv[i])) return fail("too many arguments: " + Quoted(argv[i]));
            }
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            if (!positional(argv[i])) return fail("too many arguments: " + Quoted(arg));
            continue;
        }
        if (arg[1] != '-' && arg != "-h") {
            // Qt's options have a single dash.
            if (OneOf(arg, kQtOptionsWithValue)) {
                if (i + 1 >= argc) return fail("option " + arg + " needs a value");
                result.qtArguments.push_back(argv[i]);
                result.qtArguments.push_back(argv[++i]);
            } else if (OneOf(arg, kQtOptionsAlone) || StartsWithOneOf(arg, kQtOptionsJoined)) {
                result.qtArguments.push_back(argv[i]);
            } else {
                return fail("unknown option " + Quoted(arg));
            }
            continue;
        }

        std::string value;
        bool hasValue = false;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        const bool takesValue =
            arg == "--pattern" || arg == "--screen" || arg == "--extra" || arg == "--check-save";
        if (takesValue && !hasValue) {
            if (i + 1 >= argc) return fail("option " + arg + " needs a value");
            value = argv[++i];
        } else if (!takesValue && hasValue) {
            if (arg == "--help" || arg == "--version" || arg == "--fullscreen" ||
                arg == "--user-settings" || arg == "--check")
                return fail("option " + arg + " takes no value");
        }

        if (arg == "--help" || arg == "-h") {
            result.action = CommandLine::Action::Help;
            return result;
        } else if (arg == "--version") {
            result.action = CommandLine::Action::Version;
            return result;
        } else if (arg == "--fullscreen") {
            o.fullScreen = true;
        } else if (arg == "--user-settings") {
            o.userSettings = true;
        } else if (arg == "--check") {
            o.check = true;
        } else if (arg == "--check-save") {
            if (value.empty()) return fail("option --check-save needs a file name");
            o.checkSave = value;
        } else if (arg == "--pattern") {
            o.pattern = render::ParsePatternName(value);
            if (!o.pattern)
                return fail("unknown pattern " + Quoted(value) + ": give a name (" +
                            render::PatternNames() + ") or a pattern code");
        } else if (arg == "--extra") {
            o.extra = render::ParseExtraName(value);
            if (!o.extra)
                return fail("unknown extra " + Quoted(value) + ": give one of " + render::ExtraNames());
        } else if (arg == "--screen") {
            if (value.empty()) return fail("option --screen needs a monitor's number or name");
            o.everyScreen = value == "all";
            o.screen = o.everyScreen ? std::string() : value;
        } else {
            return fail("unknown option " + Quoted(arg));
        }
    }
    if (o.checkSave && !o.check) return fail("--check-save saves what --check grabs: it needs --check");
    if (o.check && (o.fullScreen || o.file || o.userSettings))
        return fail("--check opens only its own full-screen window and stores nothing: it takes no "
                    "--fullscreen, --user-settings or FILE");
    if (o.check && o.extra && o.pattern)
        return fail("--check shows one picture: give --extra or --pattern, not both");
    if (o.check) {
        result.qtArguments.push_back(nullptr);
        return result;
    }
    if (o.extra && (o.fullScreen || o.pattern || o.file || o.everyScreen))
        return fail("--extra opens only the extra, on one monitor: it takes no --fullscreen, "
                    "--pattern, FILE or --screen all");
    if (o.everyScreen && !o.fullScreen)
        return fail("--screen all opens full screen on every monitor: it needs --fullscreen");
    result.qtArguments.push_back(nullptr);
    return result;
}

std::string HelpText()
{
    return UsageLine() +
           "Fills a window, or the whole screen, with monitor test patterns.\n"
           "\n"
           "Options:\n"
           "  --fullscreen        open the full-screen window as soon as the main window\n"
           "                      is up\n"
           "  --pattern PATTERN   start with this pattern, saved at close like any other\n"
           "                      change: a name or a pattern code, as quelvarin-render\n"
           "                      takes them\n"
           "  --screen N|NAME|all the monitor for the main window and the full screen: its\n"
           "                      number, counting from 1 in the window system's order\n"
           "                      with the primary monitor first, or its name (HDMI-1);\n"
           "                      'all' with --fullscreen: one full-screen window on each\n"
           "                      monitor, where a key in any changes them all and a\n"
           "                      closing key or a left click in any closes them all\n"
           "  --extra NAME        open only one of the extras, full screen on the monitor\n"
           "                      of --screen, drawn in the screen's own pixels; nothing\n"
           "                      is read or saved. NAME is one of:\n"
           "                        colours         solid colours for dead pixels: white,\n"
           "                                        red, green, blue, black, grey\n"
           "                        checkerboard    black and white squares of one pixel\n"
           "                        checkerboard-2  the same with squares of two pixels\n"
           "                        gamma           the gamma chart, gamma 1.8 to 2.6\n"
           "                      In it Space, Right or N shows the next colour, Left or P\n"
           "                      the one before; R, G and B switch a channel on or off;\n"
           "                      any other key or a left click closes it\n"
           "  --check             check that every pixel reaches the screen unchanged: open\n"
           "                      full screen on the monitor of --screen ('all': every\n"
           "                      monitor), showing the one-pixel checkerboard or the\n"
           "                      --extra or --pattern given, grab what the desktop\n"
           "                      shows and compare it with what was drawn, pixel for\n"
           "                      pixel. One line a monitor says 'exact' or 'not exact'\n"
           "                      and how many pixels differ, and the result shows over\n"
           "                      the picture until a key or a click. Nothing is stored\n"
           "  --check-save FILE   with --check: also write the grab to FILE and a picture\n"
           "                      of the differences beside it, as PNG\n"
           "  --user-settings     keep settings.dat in $XDG_CONFIG_HOME/quelvarin/\n"
           "                      (~/.config/quelvarin/ when XDG_CONFIG_HOME is unset)\n"
           "                      instead of the current folder\n"
           "  -h, --help          show this help\n"
           "  --version           show the version\n"
           "  --                  end of the options: what follows is the FILE\n"
           "\n"
           "PATTERN is a pattern code or one of these names:\n" +
           render::PatternNames() +
           "\n"
           "\n"
           "FILE, if given, must exist and open for reading; nothing is read from it.\n"
           "Qt's own options (-platform NAME, -display DISPLAY, -style NAME, ...) go to Qt.\n"
           "-platform or QT_QPA_PLATFORM may list platforms to try in order (wayland;xcb).\n"
           "\n"
           "Exit status: 0 success, 1 the program could not start or FILE does not open,\n"
           "2 bad arguments (-platform naming no installed platform among them); with\n"
           "--check: 0 exact, 3 not exact, 4 the check could not be made (one line says\n"
           "why), the worst of the monitors with --screen all.\n";
}

std::string VersionText()
{
    return std::string(kProgram) + " " + QUELVARIN_VERSION + "\n";
}

std::string UsageErrorText(const std::string& error)
{
    return std::string(kProgram) + ": " + error + "\n" + UsageLine() + "Try '" + kProgram +
           " --help' for more information.\n";
}

QScreen* FindScreen(const std::string& wanted, std::string& error)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const QString name = QString::fromLocal8Bit(wanted.c_str());
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if ((isNumber && number == i + 1) || screens[i]->name() == name) return screens[i];
    }
    error = "no monitor " + Quoted(wanted) + "; the monitors are:";
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QSize size = ScreenDeviceSize(*screens[i]);
        error += (i == 0 ? " " : ", ") + std::to_string(i + 1) + " " +
                 Quoted(screens[i]->name().toStdString()) + " (" + std::to_string(size.width()) + "x" +
                 std::to_string(size.height()) + ")";
    }
    if (screens.isEmpty()) error += " none";
    return nullptr;
}

}  // namespace app
