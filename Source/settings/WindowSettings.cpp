/*
 * Keeps the window's size and maximised flag in the settings file. Loading reads the file directly
 * and leaves it as it is, while saving goes through readSettingsFile, which may first set a
 * damaged file aside. A save then lays its own keys over what was read and writes everything back.
 */
#include "settings/WindowSettings.h"

#include "files/IniFile.h"
#include "files/NumberText.h"
#include "platform/Paths.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFile.h"

#include <string>

namespace settings {

namespace {

constexpr const char* kWidth = "/Window/Width";
constexpr const char* kHeight = "/Window/Height";
constexpr const char* kMaximized = "/Window/Maximized";
// Larger than any monitor; a bigger number is a damaged file, not a size.
constexpr std::int64_t kLargestSide = 32767;

// The range is checked on the wider parsed value, before the cast, so the narrowing to int cannot
// change the number.
std::optional<int> readSide(const files::IniFile& ini, std::string_view path, int minimum)
{
    const auto value = files::parseInteger(ini.getOr(path, ""));
    if (!value || *value < minimum || *value > kLargestSide)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

platform::WindowPlacement loadWindowPlacement()
{
    platform::WindowPlacement placement;
    std::error_code error;
    files::IniFile ini;
    if (!std::filesystem::exists(settingsFilePath(), error) || !ini.load(settingsFilePath()))
        return placement;
    const auto width = readSide(ini, kWidth, platform::kMinimumWindowSize.width);
    const auto height = readSide(ini, kHeight, platform::kMinimumWindowSize.height);
    // Both sides or neither: a good width beside a bad height still leaves the default size.
    if (width && height)
        placement.size = platform::WindowSize{*width, *height};
    const auto maximized = ini.get(kMaximized);
    placement.maximized = maximized == "1" || maximized == "true";
    return placement;
}

bool saveWindowPlacement(const platform::WindowPlacement& placement)
{
    std::error_code error;
    std::filesystem::create_directories(platform::settingsFolder(), error);
    if (error)
        return false;
    SettingsFile file = readSettingsFile();
    if (!file.mayBeReplaced())
        return false;
    files::IniFile& ini = file.ini;
    // A placement without a size leaves the stored width and height as they were.
    if (placement.size) {
        ini.set(kWidth, std::to_string(placement.size->width));
        ini.set(kHeight, std::to_string(placement.size->height));
    }
    ini.set(kMaximized, placement.maximized ? "1" : "0");
    return ini.save(settingsFilePath());
}

} // namespace settings
