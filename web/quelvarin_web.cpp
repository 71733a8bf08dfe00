// What the page calls: draw the pattern into a buffer of W x H pixels with the
// one DisplaySettings record, run the commands and keys that change it, and
// load and save the settings bytes with the desktop program's own codec.
//
// Strings cross as UTF-8; captions are Windows-1252 in the record, as the
// settings file holds them.
#include "app/command_ids.h"
#include "gdi/device_context.h"
#include "gdi/windows1252.h"
#include "messages/hidden_characters.h"
#include "render/canvas.h"
#include "render/display_settings.h"
#include "render/key_table.h"
#include "render/draw_pattern.h"
#include "render/extra_keys.h"
#include "render/extras.h"
#include "render/pattern_names.h"
#include "settings/settings_codec.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using render::DisplaySettings;

// The buffer the page shows, as RGBA bytes for an ImageData.
std::vector<gdi::Pixel> thePixels;
// The last string handed to the page (a message, the settings bytes, a caption).
std::string theOutput;

// 16384 x 8192: a 512 MiB buffer, well inside the module's memory.
constexpr std::size_t kMaxPixels = std::size_t{1} << 27;

// What a key does, as the page is told.
enum KeyResult : int { KeyNothing = 0, KeyRepaint = 1, KeyOpenFullScreen = 2, KeyCloseFullScreen = 3 };

// The extra the page shows, as it keeps it in the module's memory: five
// ints, the extra (0 colours, 1 checkerboard, 2 checkerboard-2, 3 gamma),
// the colour's index and the red, green and blue masks.
constexpr int kExtraCount = 4;
render::ExtraView ExtraViewOf(const int* state)
{
    return {static_cast<render::Extra>(state[0]), state[1], {state[2], state[3], state[4]}};
}

// A buffer of width x height pixels, or false for an empty size or one of
// more than kMaxPixels.
bool PrepareBuffer(int width, int height, gdi::Pixel background)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (count > kMaxPixels) return false;
    thePixels.assign(count, background);
    return true;
}

// 0xFFRRGGBB words are B, G, R, A in memory; ImageData wants R, G, B, A.
std::uint8_t* AsImageData()
{
    for (gdi::Pixel& p : thePixels)
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    return reinterpret_cast<std::uint8_t*>(thePixels.data());
}

// A key that no table names: nothing in the view, and it closes full screen.
constexpr int kOtherKey = 0xFF;

// The commands the page's buttons name, by the names index.html gives them.
struct CommandName {
    const char* name;
    int id;
};
constexpr CommandName kCommandNames[] = {
    {"VIEW_FULLSCREEN", app::ID_VIEW_FULLSCREEN},
    {"PATTERN_TESTCARD", app::ID_PATTERN_TESTCARD},
    {"PATTERN_GRID", app::ID_PATTERN_GRID},
    {"PATTERN_GRID_CIRCLE", app::ID_PATTERN_GRID_CIRCLE},
    {"PATTERN_BARS75", app::ID_PATTERN_BARS75},
    {"PATTERN_BARS100", app::ID_PATTERN_BARS100},
    {"PATTERN_BARS75_GREY", app::ID_PATTERN_BARS75_GREY},
    {"PATTERN_BARS75_RED", app::ID_PATTERN_BARS75_RED},
    {"PATTERN_SAW", app::ID_PATTERN_SAW},
    {"PATTERN_SWEEP", app::ID_PATTERN_SWEEP},
    {"PATTERN_STEPS", app::ID_PATTERN_STEPS},
    {"CHANNEL_RED", app::ID_CHANNEL_RED},
    {"CHANNEL_GREEN", app::ID_CHANNEL_GREEN},
    {"CHANNEL_BLUE", app::ID_CHANNEL_BLUE},
    {"OPTIONS_TEXT", app::ID_OPTIONS_TEXT},
    {"OPTIONS_THICK_LINES", app::ID_OPTIONS_THICK_LINES},
    {"OPTIONS_CHANGE_TEXT", app::ID_OPTIONS_CHANGE_TEXT},
    {"HELP_WELCOME", app::ID_HELP_WELCOME},
    {"APP_ABOUT", app::ID_APP_ABOUT},
};

// The pattern a pattern command chooses.
std::optional<std::int32_t> PatternOf(int id)
{
    switch (id) {
    case app::ID_PATTERN_TESTCARD: return render::PATTERN_TESTCARD;
    case app::ID_PATTERN_GRID: return render::PATTERN_GRID;
    case app::ID_PATTERN_BARS75: return render::PATTERN_BARS75;
    case app::ID_PATTERN_BARS75_RED: return render::PATTERN_BARS75_RED;
    case app::ID_PATTERN_GRID_CIRCLE: return render::PATTERN_GRID_CIRCLE;
    case app::ID_PATTERN_SAW: return render::PATTERN_SAW;
    case app::ID_PATTERN_SWEEP: return render::PATTERN_SWEEP;
    case app::ID_PATTERN_STEPS: return render::PATTERN_STEPS;
    case app::ID_PATTERN_BARS75_GREY: return render::PATTERN_BARS75_GREY;
    case app::ID_PATTERN_BARS100: return render::PATTERN_BARS100;
    default: return std::nullopt;
    }
}

std::string* CaptionOf(int which)
{
    DisplaySettings& s = render::Settings();
    switch (which) {
    case 0: return &s.topCaption;
    case 1: return &s.bottomCaption;
    case 2: return &s.defaultTopCaption;
    case 3: return &s.defaultBottomCaption;
    default: return nullptr;
    }
}

}  // namespace

extern "C" {

// Draws the current pattern into a buffer of width x height pixels, the canvas
// at 4:3 in the top-left corner on white (keepAspect, the view) or stretched
// over it all (full screen), and gives the buffer's RGBA bytes; null for an
// empty size or one of more than kMaxPixels.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quelvarin_draw(int width, int height, int keepAspect,
                                                  int screenWidth, int screenHeight)
{
    if (!PrepareBuffer(width, height, keepAspect ? 0xFFFFFFFFu : 0xFF000000u)) return nullptr;
    {
        gdi::PixelBuffer target{thePixels.data(), width, height, width};
        gdi::DeviceContext dc(target, {screenWidth, screenHeight, 0});
        render::DrawSettings(dc, width, height,
                             keepAspect ? render::CanvasFit::KeepAspect : render::CanvasFit::Stretch,
                             render::Settings());
    }
    return AsImageData();
}

// Draws the extra of `state` into a buffer of width x height pixels, one to
// one, and gives its RGBA bytes; null as quelvarin_draw, or for no extra.
EMSCRIPTEN_KEEPALIVE std::uint8_t* quelvarin_draw_extra(int width, int height, const int* state)
{
    if (state == nullptr || state[0] < 0 || state[0] >= kExtraCount) return nullptr;
    if (!PrepareBuffer(width, height, 0xFF000000u)) return nullptr;
    render::DrawExtra({thePixels.data(), width, height, width}, ExtraViewOf(state));
    return AsImageData();
}

// A key in an extra by its virtual-key code, changing `state`: KeyNothing,
// KeyRepaint or KeyCloseFullScreen (the extra closes).
EMSCRIPTEN_KEEPALIVE int quelvarin_extra_key(int vk, int* state)
{
    if (state == nullptr || state[0] < 0 || state[0] >= kExtraCount) return KeyNothing;
    render::ExtraView view = ExtraViewOf(state);
    const render::ExtraKeyResult result = render::ApplyExtraKey(view, vk);
    state[1] = view.colour;
    state[2] = view.masks.red;
    state[3] = view.masks.green;
    state[4] = view.masks.blue;
    switch (result) {
    case render::ExtraKeyResult::Repaint: return KeyRepaint;
    case render::ExtraKeyResult::Close: return KeyCloseFullScreen;
    case render::ExtraKeyResult::Nothing: break;
    }
    return KeyNothing;
}

// Starts `state` (five ints) on `extra` from its first colour with every
// channel on; 0 for no such extra.
EMSCRIPTEN_KEEPALIVE int quelvarin_start_extra(int* state, int extra)
{
    if (state == nullptr || extra < 0 || extra >= kExtraCount) return 0;
    render::ExtraView view;  // the first colour, every channel on
    view.extra = static_cast<render::Extra>(extra);
    const int values[] = {extra, view.colour, view.masks.red, view.masks.green, view.masks.blue};
    std::copy(std::begin(values), std::end(values), state);
    return 1;
}

// The extra a name stands for, as quelvarin --extra takes them; -1 for none.
EMSCRIPTEN_KEEPALIVE int quelvarin_parse_extra(const char* text)
{
    const auto extra = render::ParseExtraName(text);
    return extra ? static_cast<int>(*extra) : -1;
}

// Loads settings.dat's bytes as the desktop program loads its file: 0 when all
// was read, 1 when the bytes were damaged (what was good is kept and
// quelvarin_output() says what was wrong).
EMSCRIPTEN_KEEPALIVE int quelvarin_load_settings(const std::uint8_t* bytes, int size)
{
    theOutput.clear();
    if (size < 0) size = 0;
    const auto error = settings::LoadSettingsBytes(
        std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(size)), render::Settings());
    if (!error) return 0;
    theOutput = error->Message();
    return 1;
}

// The stored fields back to the values the program starts with, before
// stored bytes are read. The channel switches and the low-colour state are
// never stored: they stay as this page has them, so that settings another
// tab stored do not switch this tab's channels back on.
EMSCRIPTEN_KEEPALIVE void quelvarin_reset_settings()
{
    DisplaySettings& s = render::Settings();
    DisplaySettings fresh;
    fresh.redMask = s.redMask;
    fresh.greenMask = s.greenMask;
    fresh.blueMask = s.blueMask;
    fresh.lowColour = s.lowColour;
    s = fresh;
}

// The bytes of settings.dat for the current state, as the desktop program
// writes them when it closes; quelvarin_output_size() gives their number.
EMSCRIPTEN_KEEPALIVE const char* quelvarin_save_settings()
{
    DisplaySettings& s = render::Settings();
    s.PrepareForSave();
    const std::vector<std::uint8_t> bytes = settings::EncodeSettings(s);
    theOutput.assign(bytes.begin(), bytes.end());
    return theOutput.data();
}

EMSCRIPTEN_KEEPALIVE const char* quelvarin_output() { return theOutput.c_str(); }
EMSCRIPTEN_KEEPALIVE int quelvarin_output_size() { return static_cast<int>(theOutput.size()); }

// A view or full-screen key by its virtual-key code: one of KeyResult.
EMSCRIPTEN_KEEPALIVE int quelvarin_key(int vk, int fullScreen)
{
    DisplaySettings& s = render::Settings();
    if (fullScreen) {
        switch (render::ApplyFullScreenKey(s, vk)) {
        case render::FullScreenKeyResult::Repaint: return KeyRepaint;
        case render::FullScreenKeyResult::Close: return KeyCloseFullScreen;
        case render::FullScreenKeyResult::Nothing: return KeyNothing;
        }
    }
    switch (render::ApplyViewKey(s, vk)) {
    case render::ViewKeyResult::Repaint: return KeyRepaint;
    case render::ViewKeyResult::OpenFullScreen: return KeyOpenFullScreen;
    case render::ViewKeyResult::Nothing: break;
    }
    return KeyNothing;
}

// The pattern the address names.
EMSCRIPTEN_KEEPALIVE void quelvarin_set_pattern(int pattern) { render::Settings().pattern = pattern; }

// The toolbar's and menu's settings commands, by command id: 1 when the id
// is one of them (the settings changed), 0 for any other id.
EMSCRIPTEN_KEEPALIVE int quelvarin_command(int id)
{
    DisplaySettings& s = render::Settings();
    if (const auto pattern = PatternOf(id)) {
        s.pattern = *pattern;
        return 1;
    }
    switch (id) {
    case app::ID_CHANNEL_RED: s.ToggleChannel(&DisplaySettings::redMask); return 1;
    case app::ID_CHANNEL_GREEN: s.ToggleChannel(&DisplaySettings::greenMask); return 1;
    case app::ID_CHANNEL_BLUE: s.ToggleChannel(&DisplaySettings::blueMask); return 1;
    case app::ID_OPTIONS_TEXT: s.ToggleText(); return 1;
    case app::ID_OPTIONS_THICK_LINES: s.ToggleThickLinesByCommand(); return 1;
    default: return 0;
    }
}

// Whether a command's button shows pressed: 1 or 0, or -1 for a command that
// shows no state.
EMSCRIPTEN_KEEPALIVE int quelvarin_checked(int id)
{
    const DisplaySettings& s = render::Settings();
    if (const auto pattern = PatternOf(id)) return s.pattern == *pattern ? 1 : 0;
    switch (id) {
    case app::ID_CHANNEL_RED: return s.redMask == 255 ? 1 : 0;
    case app::ID_CHANNEL_GREEN: return s.greenMask == 255 ? 1 : 0;
    case app::ID_CHANNEL_BLUE: return s.blueMask == 255 ? 1 : 0;
    case app::ID_OPTIONS_TEXT: return s.showText == 1 ? 1 : 0;
    case app::ID_OPTIONS_THICK_LINES: return s.thickLines == 1 ? 1 : 0;
    default: return -1;
    }
}

// The numbers the page names, as a JSON object: command and string ids by
// name, what quelvarin_key gives, the virtual-key codes the page makes
// itself, which caption quelvarin_caption takes, and the most bytes a
// settings file may have (a larger one is not read, as on the desktop).
EMSCRIPTEN_KEEPALIVE const char* quelvarin_constants()
{
    std::string json = "{\"commands\":{";
    for (std::size_t i = 0; i < std::size(kCommandNames); ++i) {
        if (i > 0) json += ',';
        json += '"' + std::string(kCommandNames[i].name) + "\":" + std::to_string(kCommandNames[i].id);
    }
    json += "},\"strings\":{\"READY\":" + std::to_string(app::IDS_IDLE_MESSAGE) + '}';
    json += ",\"keys\":{\"NOTHING\":" + std::to_string(KeyNothing) +
            ",\"REPAINT\":" + std::to_string(KeyRepaint) +
            ",\"OPEN_FULL_SCREEN\":" + std::to_string(KeyOpenFullScreen) +
            ",\"CLOSE_FULL_SCREEN\":" + std::to_string(KeyCloseFullScreen) + '}';
    json += ",\"virtualKeys\":{\"F1\":" + std::to_string(render::VK_F1) +
            ",\"F10\":" + std::to_string(render::VK_F10) + ",\"OTHER\":" + std::to_string(kOtherKey) +
            ",\"SPACE\":" + std::to_string(render::VK_SPACE) + ",\"LEFT\":" + std::to_string(render::VK_LEFT) +
            ",\"RIGHT\":" + std::to_string(render::VK_RIGHT) + '}';
    json += ",\"captions\":{\"TOP\":0,\"BOTTOM\":1,\"DEFAULT_TOP\":2,\"DEFAULT_BOTTOM\":3}";
    json += ",\"settingsLimit\":" + std::to_string(settings::kMaxSettingsSize) + '}';
    theOutput = json;
    return theOutput.c_str();
}

// The pattern code a name or number stands for, as the command line takes
// them; 0 (no pattern has that code) with `valid` 0 when it names none.
EMSCRIPTEN_KEEPALIVE int quelvarin_parse_pattern(const char* text, int* valid)
{
    const auto code = render::ParsePatternName(text);
    *valid = code ? 1 : 0;
    return code.value_or(0);
}

// Captions: 0 top, 1 bottom, 2 default top, 3 default bottom. Getting gives
// UTF-8; setting takes UTF-8 and refuses (0) text that Windows-1252 cannot hold.
EMSCRIPTEN_KEEPALIVE const char* quelvarin_caption(int which)
{
    const std::string* caption = CaptionOf(which);
    theOutput = caption != nullptr ? gdi::Windows1252ToUtf8(*caption) : std::string();
    return theOutput.c_str();
}

EMSCRIPTEN_KEEPALIVE int quelvarin_set_caption(int which, const char* utf8)
{
    std::string* caption = CaptionOf(which);
    auto bytes = gdi::Utf8ToWindows1252(utf8);
    if (caption == nullptr || !bytes) return 0;
    *caption = std::move(*bytes);
    return 1;
}

// 1 when the status line writes the character (a Unicode code point) as an
// escape, as the desktop program's messages do: controls, format characters,
// variation selectors and the like, which show nothing of their own.
EMSCRIPTEN_KEEPALIVE int quelvarin_hidden_character(int codePoint)
{
    return codePoint >= 0 && messages::IsHiddenCharacter(static_cast<char32_t>(codePoint)) ? 1 : 0;
}

// 1 when Windows-1252 holds the character (a Unicode code point).
EMSCRIPTEN_KEEPALIVE int quelvarin_fits_windows1252(int codePoint)
{
    return codePoint >= 0 && gdi::UnicodeToWindows1252(static_cast<char32_t>(codePoint)) ? 1 : 0;
}

}  // extern "C"
