#include "render/display_settings.h"

namespace render {

void DisplaySettings::ToggleChannel(std::int32_t DisplaySettings::*mask)
{
    this->*mask = this->*mask == 255 ? 0 : 255;
}

void DisplaySettings::ToggleText()
{
    showText = showText == 1 ? 0 : 1;
}

void DisplaySettings::ToggleThickLinesByCommand()
{
    thickLines = thickLines == 1 ? 0 : 1;
}

void DisplaySettings::ToggleThickLinesByKey()
{
    thickLines = thickLines == 0 ? 1 : 0;
}

void DisplaySettings::PrepareForSave()
{
    storedShowText = showText != 0 ? 1 : 0;
    storedThickLines = thickLines != 0 ? 1 : 0;
}

void DisplaySettings::ApplyLoaded()
{
    showText = storedShowText == 1 ? 1 : 0;
    thickLines = storedThickLines == 1 ? 1 : 0;
}

DisplaySettings& Settings()
{
    static DisplaySettings settings;
    return settings;
}

}  // namespace render
