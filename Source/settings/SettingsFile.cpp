#include "settings/SettingsFile.h"

#include "files/AtomicFile.h"
#include "settings/AppSettings.h"

#include <system_error>

namespace settings {

namespace {

bool damaged(const files::IniFile& ini)
{
    return ini.unreadableLines() > 0 || ini.hasKeys("");
}

} // namespace

SettingsFile readSettingsFile()
{
    SettingsFile file;
    const std::filesystem::path path = settingsFilePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return file;
    }
    if (!file.ini.load(path)) {
        file.state = SettingsFile::State::Unreadable;
        return file;
    }
    if (!damaged(file.ini)) {
        file.state = SettingsFile::State::Read;
        return file;
    }
    file.ini.removeSection("");
    // A rename this folder refuses would refuse the rename of a save too, so a file that cannot
    // be kept aside is never written over either way; the state says so all the same.
    const auto kept = files::keepAside(path, "damaged", error);
    if (!kept) {
        file.state = SettingsFile::State::DamagedInPlace;
        file.failure = error.message();
        return file;
    }
    file.state = SettingsFile::State::KeptAside;
    file.keptAs = *kept;
    // What could be read takes its place, so the next start finds a sound file and says nothing.
    file.ini.save(path);
    return file;
}

} // namespace settings
