#pragma once

#include "audio/AudioDeviceSettings.h"
#include "detection/NoteNamer.h"
#include "settings/FretboardSettings.h"
#include "theory/NoteSelection.h"
#include "training/TrainingMode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace settings {

// The values the application keeps between runs in settings.ini. AppCore holds one and hands it to
// the views that change it; reading and writing them needs nothing else of it, so they form a
// record of their own.
struct AppSettings {
    // Empty until chosen: the system's default devices are used then.
    std::optional<audio::AudioDeviceSettings> audioSettings;
    bool monitorInput = true;
    // Which detector a training session listens with.
    detection::DetectorKind noteDetection = detection::DetectorKind::Standard;
    training::TrainingMode trainingMode = training::TrainingMode::Fretboard;
    bool playReferenceNote = true;
    bool showDegrees = false;
    bool restrictStrings = false;
    // Deal the notes the practice history finds weak more often.
    bool practiseWeakNotes = false;
    theory::NoteSelection trainingSelection;
    theory::NoteSelection referenceSelection;
    FretboardSettings fretboard;
    // The tuner's reference A4, whole hertz from 430 to 450; the drills judge by the nearest
    // note whatever it is.
    std::int32_t tunerA4_Hz = 440;

    bool operator==(const AppSettings&) const = default;
};

// settings.ini in the user's settings folder.
std::filesystem::path settingsFilePath();

// Removes the temporary files that saves of settings.ini killed midway left (see
// files::removeStaleTemporaries for which ones).
void removeStaleSaves();

// Reads settings.ini over the values; a missing or unreadable file or a bad value leaves them as
// they are (the training values and selections fall back to their defaults), silently. A damaged
// file is kept aside (see readSettingsFile); the text returned then tells the user where, and is
// empty otherwise.
std::string loadSettings(AppSettings& settings);

// Writes the values to settings.ini, keeping the keys of the file it does not handle. False when
// the folder or the file could not be written, or the file there could not be read or kept aside;
// the previous file is then left as it was.
bool saveSettings(const AppSettings& settings);

} // namespace settings
