/*
 * Moves AppSettings between memory and settings.ini. Loading and saving both start with
 * readSettingsFile, whose state decides whether they go on. Loading checks each value and falls
 * back when it is missing or unacceptable, while saving lays the current values over the keys just
 * read and writes the whole set back, which is how keys unknown to this code survive. Each text
 * form written here has to be one that the matching reader accepts, so the two sides must be
 * changed together.
 */
#include "settings/AppSettings.h"

#include "files/AtomicFile.h"
#include "files/IniFile.h"
#include "files/NumberText.h"
#include "platform/Paths.h"
#include "settings/FretboardSettings.h"
#include "settings/SelectionFile.h"
#include "settings/SettingsFile.h"

#include <cmath>

namespace settings {

namespace {

// Missing or unrecognised text leaves value untouched, so what the caller put there beforehand
// acts as the fallback.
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
    // Text that does not parse becomes 0 and meets the same test as a bad number: "44100" gives
    // 44100, while "-1" and "abc" both give 0.
    const double rate = files::parseDouble(ini.getOr("/Audio/SampleRate", "")).value_or(0);
    return std::isfinite(rate) && rate > 0 ? rate : 0;
}

// Only the two damaged states produce a text. The switch names every quiet state instead of using
// a default, so a compiler can point out a newly added state that has no decision here.
std::string noteFor(const SettingsFile& file)
{
    const std::string path = settingsFilePath().string();
    switch (file.state) {
    case SettingsFile::State::KeptAside:
        // The readable values are applied by loadSettings even in this case, which is why the text
        // speaks of a partial loss.
        return "The settings file " + path + " was damaged; it was kept as " +
               file.keptAs.filename().string() +
               ". The settings that could be read are used, the others are back at their defaults.";
    case SettingsFile::State::DamagedInPlace:
        return "The settings file " + path + " is damaged and could not be kept aside (" + file.failure +
               "). The settings that could be read are used, and changes are not saved to it.";
    case SettingsFile::State::Missing:
    case SettingsFile::State::Read:
    case SettingsFile::State::Unreadable:
        break;
    }
    return {};
}

// "1", "2" or "mix"; anything else is the first channel, as before there was a choice.
std::int32_t readInputChannel(const files::IniFile& ini)
{
    const std::string text = ini.getOr("/Audio/InputChannel", "");
    return text == "mix" ? 0 : text == "2" ? 2 : 1;
}

// The inverse of readInputChannel. A channel other than 0 or 2 is written as "1", so 5 would come
// back as 1 on the next load.
const char* inputChannelText(std::int32_t channel)
{
    return channel == 0 ? "mix" : channel == 2 ? "2" : "1";
}

// A trim of the user's from -12 to +24 dB; anything else is none.
double readInputTrim(const files::IniFile& ini)
{
    const double trim_dB = files::parseDouble(ini.getOr("/Audio/InputTrim", "")).value_or(0.0);
    // A value outside the range is dropped, not clamped: 30 gives 0, not 24. The limits -12 and 24
    // themselves are accepted.
    return std::isfinite(trim_dB) && trim_dB >= -12.0 && trim_dB <= 24.0 ? trim_dB : 0.0;
}

// Whole hertz in the tuner's range; anything else is the standard 440.
std::int32_t readTunerA4(const files::IniFile& ini)
{
    constexpr std::int64_t lowest_Hz = 430;
    constexpr std::int64_t highest_Hz = 450;
    // A missing or unreadable number becomes 0, which lies below the range and so takes the
    // default branch. The range is checked in 64 bits before the cast, so a huge number cannot
    // wrap round into an acceptable one.
    const std::int64_t a4_Hz = files::parseInteger(ini.getOr("/Tuner/ReferenceA4", "")).value_or(0);
    return a4_Hz >= lowest_Hz && a4_Hz <= highest_Hz ? static_cast<std::int32_t>(a4_Hz)
                                                     : AppSettings{}.tunerA4_Hz;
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

std::string loadSettings(AppSettings& settings)
{
    const SettingsFile file = readSettingsFile();
    // Returns before any assignment, so in these two states even the training values keep what the
    // caller had.
    if (file.state == SettingsFile::State::Missing || file.state == SettingsFile::State::Unreadable) {
        return {};
    }
    const files::IniFile& ini = file.ini;

    // The arguments go by position, and the first three are all strings: swapping two would still
    // compile but mix up the devices.
    audio::AudioDeviceSettings devices{ini.getOr("/Audio/HostApi", ""),
                                       ini.getOr("/Audio/InputDevice", ""),
                                       ini.getOr("/Audio/OutputDevice", ""),
                                       readSampleRate(ini),
                                       readInputChannel(ini),
                                       readInputTrim(ini)};
    // The group is taken as a whole or not at all. A host API and an output device are required,
    // while the input device may be empty; otherwise audioSettings stays as the caller passed it.
    if (!devices.hostApi.empty() && !devices.outputDevice.empty()) {
        settings.audioSettings = std::move(devices);
    }
    // No default is assigned first, so a missing key keeps the caller's value, unlike the training
    // switches below.
    readBool(ini, "/Audio/MonitorInput", settings.monitorInput);
    settings.noteDetection = detection::parseDetectorKind(ini.getOr("/Audio/NoteDetection", ""))
                                 .value_or(detection::DetectorKind::Standard);

    // readBool does not touch a value whose key is missing, so each training switch is reset
    // before it is read. If settings held showDegrees as true and the file has no such key, the
    // result is false.
    const AppSettings defaults;
    settings.trainingMode = training::parseTrainingMode(ini.getOr("/Training/Mode", ""));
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
    settings.fretboard = readFretboardSettings(ini);
    settings.tunerA4_Hz = readTunerA4(ini);
    // Built last, when the values that could be read from a damaged file are already in settings.
    return noteFor(file);
}

bool saveSettings(const AppSettings& settings)
{
    std::error_code error;
    // The folder has to exist before the file can be written into it. One that is already there is
    // not an error.
    std::filesystem::create_directories(platform::settingsFolder(), error);
    if (error) {
        return false;
    }
    // The file is read again at each save, so unhandled keys and edits made since loading are
    // carried over. This read can itself move a damaged file aside.
    SettingsFile file = readSettingsFile();
    if (!file.mayBeReplaced()) {
        return false;
    }
    files::IniFile& ini = file.ini;

    // With no devices chosen, the device keys already in the file are left as they are, not
    // removed.
    if (settings.audioSettings) {
        ini.set("/Audio/HostApi", settings.audioSettings->hostApi);
        ini.set("/Audio/InputDevice", settings.audioSettings->inputDevice);
        ini.set("/Audio/OutputDevice", settings.audioSettings->outputDevice);
        ini.setNumber("/Audio/SampleRate", settings.audioSettings->sampleRate);
        ini.set("/Audio/InputChannel", inputChannelText(settings.audioSettings->inputChannel));
        ini.setNumber("/Audio/InputTrim", settings.audioSettings->inputTrim_dB);
    }
    ini.set("/Audio/MonitorInput", boolText(settings.monitorInput));
    ini.set("/Audio/NoteDetection", std::string(detection::detectorKindText(settings.noteDetection)));
    ini.set("/Training/Mode", std::string(training::trainingModeText(settings.trainingMode)));
    ini.set("/Training/PlayReferenceNote", boolText(settings.playReferenceNote));
    ini.set("/Training/ShowDegrees", boolText(settings.showDegrees));
    ini.set("/Training/RestrictStrings", boolText(settings.restrictStrings));
    ini.set("/Training/PractiseWeakNotes", boolText(settings.practiseWeakNotes));
    writeSelection(ini, "/Training/Selection", settings.trainingSelection);
    writeSelection(ini, "/Reference/Selection", settings.referenceSelection);
    writeFretboardSettings(ini, settings.fretboard);
    ini.set("/Tuner/ReferenceA4", std::to_string(settings.tunerA4_Hz));
    // Older versions stored the fret range here; the selections hold it now.
    ini.remove("/Training/RangeStart");
    ini.remove("/Training/RangeEnd");
    return ini.save(settingsFilePath());
}

} // namespace settings
