// The command line of quelvarin-render.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct RenderOptions {
    std::int32_t pattern = 1;
    std::string output;  // "-" is standard output
    int width = 1920;
    int height = 1080;
    std::optional<int> screenWidth;  // default: the image width
    std::int32_t redMask = 255;
    std::int32_t greenMask = 255;
    std::int32_t blueMask = 255;
    bool thickLines = false;
    bool showText = true;
    bool keepAspect = false;
    std::string topCaption = "Quelvarin";           // Windows-1252
    std::string bottomCaption = "\xA9Vorandelkisto";  // Windows-1252
};

enum class Action { Render, Help, Version };

struct ParseResult {
    Action action = Action::Render;
    RenderOptions options;
    std::string error;  // empty when the arguments are good
};

ParseResult ParseArguments(const std::vector<std::string>& args);

// Text from the command line as a message shows it: in single quotes, with
// control characters, bytes that are no UTF-8 and quotes escaped (\n, \x1B,
// \u{85}, \'), and cut after `maxShown` characters, so that a message never
// carries terminal escape sequences and stays one readable line.
std::string Quoted(std::string_view text, std::size_t maxShown = 80);

}  // namespace tools
