#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A font file found in the fonts folder, with what its file name says about it.
struct FontFaceFile {
    std::string path;      // relative to the asset root, forward slashes: "ui/fonts/Inter-700.ttf"
    bool fallback = false; // the name begins with "DejaVu": used for characters others lack
    int weight = 0;        // from a "-700" suffix; 0 = taken from the font file
};

// What the font file itself says, with the weight resolved.
struct FontFaceInfo {
    std::string family;
    std::string style; // "normal" or "italic"
    int weight = 400;
};

// The ".ttf" and ".otf" files (extension case-sensitive) directly in root / folder, by name.
// A missing or unreadable folder has none.
std::vector<FontFaceFile> listFontFaces(const std::filesystem::path& root, const std::string& folder);

// The weight a file name states: the digits after its last "-", or 0 when there are none
// or they do not fit a 16-bit weight.
int weightFromFileName(const std::string& stem);

// Reads family, style and weight of the first face with FreeType; none when it cannot be read.
// A non-zero weight replaces the one the file declares.
std::optional<FontFaceInfo> readFontFace(const std::filesystem::path& file, int weight);

} // namespace platform
