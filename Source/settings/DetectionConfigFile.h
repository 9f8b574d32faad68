#pragma once

#include "detection/DetectionConfig.h"
#include "training/TrainingEngine.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace settings {

// The detection.ini the user may edit: in the settings folder, since the program's folder of an
// installed copy cannot be written.
std::filesystem::path userDetectionConfigPath();

// The detection.ini that is read: the user's copy when anything stands at its path (so an
// unreadable one is reported rather than passed over), else the one shipped beside the program.
std::filesystem::path activeDetectionConfigPath(const std::filesystem::path& programFolder);

// What detection.ini holds: the detectors' tuning, and in [Session] the length of a drill, which
// the training page puts in each drill's TrainingConfig.
struct DetectionFile {
    detection::DetectionConfig detection;
    std::int32_t notesPerSession = training::TrainingConfig::kDefaultNotesPerSession;

    bool operator==(const DetectionFile&) const = default;
};

// Reads the file at path over the defaults. A missing file or key keeps the default silently;
// an unreadable file or a bad value keeps the default and appends a text for the user to warnings.
DetectionFile readDetectionFile(const std::filesystem::path& path, std::vector<std::string>& warnings);

} // namespace settings
