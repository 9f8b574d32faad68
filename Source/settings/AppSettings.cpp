#include "settings/AppSettings.h"

#include "files/AtomicFile.h"
#include "files/IniFile.h"
#include "files/NumberText.h"
#include "platform/Paths.h"
#include "settings/SelectionFile.h"

#include <cmath>

namespace settings {

namespace {

void readBool(const files::IniFile& ini, std::string_view path, bool& value)
{
    const auto text = ini.get(path);
    if (text == "1" || text == "true") {
        value = true;
    } else if (text == "0" || text == "false") {
        value = false;
    }
}

const char* boolText(bool value)
{
    return value ? "1" : "0";
}

// Anything but a positive finite rate asks for the device's default.
double readSampleRate(const files::IniFile& ini)
{
    const double rate = files::parseDouble(ini.getOr("/Audio/SampleRate", "")).value_or(0);
    return std::isfinite(rate) && rate > 0 ? rate : 0;
}

} // namespace

std::filesystem::path settingsFilePath()
{
    return platform::settingsFolder() / "settings.ini";
}

void removeStaleSaves()
{
    files::removeStaleTemporaries(settingsFilePath());
}

void loadSettings(AppSettings& settings)
{
    const auto path = settingsFilePath();
    std::error_code error;
    files::IniFile ini;
    if (!std::filesystem::exists(path, error) || !ini.load(path)) {
        return;
    }

    audio::AudioDeviceSettings devices{ini.getOr("/Audio/HostApi", ""), ini.getOr("/Audio/InputDevice", ""),
                                       ini.getOr("/Audio/OutputDevice", ""), readSampleRate(ini)};
    if (!devices.hostApi.empty() && !devices.outputDevice.empty()) {
        settings.audioSettings = std::move(devices);
    }
    readBool(ini, "/Audio/MonitorInput", settings.monitorInput);
    settings.noteDetection = detection::parseDetectorKind(ini.getOr("/Audio/NoteDetection", ""))
                                 .value_or(detection::DetectorKind::Standard);

    const AppSettings defaults;
    const auto mode = ini.get("/Training/Mode");
    settings.trainingMode = mode == "ear" ? training::TrainingMode::Ear : training::TrainingMode::Fretboard;
    settings.playReferenceNote = defaults.playReferenceNote;
    readBool(ini, "/Training/PlayReferenceNote", settings.playReferenceNote);
    settings.showDegrees = defaults.showDegrees;
    readBool(ini, "/Training/ShowDegrees", settings.showDegrees);
    settings.restrictStrings = defaults.restrictStrings;
    readBool(ini, "/Training/RestrictStrings", settings.restrictStrings);
    settings.practiseWeakNotes = defaults.practiseWeakNotes;
    readBool(ini, "/Training/PractiseWeakNotes", settings.practiseWeakNotes);
    settings.trainingSelection = readSelection(ini, "/Training/Selection");
    settings.referenceSelection = readSelection(ini, "/Reference/Selection");
}

bool saveSettings(const AppSettings& settings)
{
    std::error_code error;
    std::filesystem::create_directories(platform::settingsFolder(), error);
    if (error) {
        return false;
    }
    const auto path = settingsFilePath();
    files::IniFile ini;
    ini.load(path);

    if (settings.audioSettings) {
        ini.set("/Audio/HostApi", settings.audioSettings->hostApi);
        ini.set("/Audio/InputDevice", settings.audioSettings->inputDevice);
        ini.set("/Audio/OutputDevice", settings.audioSettings->outputDevice);
        ini.setNumber("/Audio/SampleRate", settings.audioSettings->sampleRate);
    }
    ini.set("/Audio/MonitorInput", boolText(settings.monitorInput));
    ini.set("/Audio/NoteDetection", std::string(detection::detectorKindText(settings.noteDetection)));
    ini.set("/Training/Mode", settings.trainingMode == training::TrainingMode::Ear ? "ear" : "fretboard");
    ini.set("/Training/PlayReferenceNote", boolText(settings.playReferenceNote));
    ini.set("/Training/ShowDegrees", boolText(settings.showDegrees));
    ini.set("/Training/RestrictStrings", boolText(settings.restrictStrings));
    ini.set("/Training/PractiseWeakNotes", boolText(settings.practiseWeakNotes));
    writeSelection(ini, "/Training/Selection", settings.trainingSelection);
    writeSelection(ini, "/Reference/Selection", settings.referenceSelection);
    // Older versions stored the fret range here; the selections hold it now.
    ini.remove("/Training/RangeStart");
    ini.remove("/Training/RangeEnd");
    return ini.save(path);
}

} // namespace settings
