// Everything that decides what is drawn: the one process-wide record.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// Pattern codes. 8 and every value outside 1 to 11 draw nothing.
enum : std::int32_t {
    PATTERN_TESTCARD = 1,
    PATTERN_GRID = 2,
    PATTERN_BARS75 = 3,
    PATTERN_BARS75_RED = 4,
    PATTERN_GRID_CIRCLE = 5,
    PATTERN_SAW = 6,
    PATTERN_SWEEP = 7,
    PATTERN_STEPS = 9,
    PATTERN_BARS75_GREY = 10,
    PATTERN_BARS100 = 11,
};

// Captions are Windows-1252 byte strings of any length.
struct DisplaySettings {
    std::int32_t pattern = PATTERN_TESTCARD;
    std::int32_t redMask = 255;
    std::int32_t greenMask = 255;
    std::int32_t blueMask = 255;
    std::int32_t showText = 1;
    std::int32_t thickLines = 0;
    std::int32_t lowColour = 0;
    std::string topCaption = "Quelvarin";
    std::string bottomCaption = "\xA9Vorandelkisto";
    std::string defaultTopCaption = "Quelvarin";
    std::string defaultBottomCaption = "\xA9Vorandelkisto";
    std::int32_t storedShowText = 0;
    std::int32_t storedThickLines = 0;

    // Toggle rules: each tests the old value; none is an arithmetic flip.
    void ToggleChannel(std::int32_t DisplaySettings::*mask);  // 255 → 0, anything else → 255
    void ToggleText();                                        // 1 → 0, anything else → 1
    void ToggleThickLinesByCommand();                         // 1 → 0, anything else → 1
    void ToggleThickLinesByKey();                             // 0 → 1, anything else → 0

    // Before the settings file is written: the stored copies become 0 or 1.
    void PrepareForSave();
    // After the settings file was read: only a stored 1 switches a flag on.
    void ApplyLoaded();
};

// The one record of the process, holding its initial values before anything runs.
DisplaySettings& Settings();

}  // namespace render
