#pragma once

#include "detection/DetectionConfig.h"

#include <filesystem>
#include <string>
#include <vector>

namespace settings {

// Reads the file at path over the defaults. A missing file or key keeps the default silently;
// an unreadable file or a bad value keeps the default and appends a text for the user to warnings.
detection::DetectionConfig readDetectionConfig(const std::filesystem::path& path,
                                               std::vector<std::string>& warnings);

} // namespace settings
