#include "app/settings_save.h"

#include "render/display_settings.h"
#include "settings/settings_file.h"

#include <utility>

namespace app {

SettingsSave::SettingsSave(Write write) : write_(std::move(write)) {}

void SettingsSave::Keep()
{
    Bytes bytes = settings::SettingsFileBytes(render::Settings());
    const std::lock_guard lock(keptMutex_);
    if (bytes != kept_) kept_ = std::move(bytes);
}

void SettingsSave::Save()
{
    Keep();
    SaveKept();
}

void SettingsSave::SaveKept()
{
    Bytes bytes;
    {
        const std::lock_guard lock(keptMutex_);
        bytes = kept_;
    }
    const std::lock_guard lock(writeMutex_);
    write_(bytes);
}

}  // namespace app
