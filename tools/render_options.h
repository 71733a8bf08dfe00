// The command line of quelvarin-render.
#pragma once

#include "render/extras.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct RenderOptions {
    std::int32_t pattern = 1;
    std::optional<render::Extra> extra;  // drawn instead of the pattern
    int colour = 0;                      // the extra colours' colour, an index from 0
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

}  // namespace tools
