#pragma once

#include <filesystem>
#include <string_view>

namespace files {

// Replaces the file with bytes, or leaves it untouched: the bytes are written to a new file in the
// same folder, flushed to the disk and then renamed over the old one (over the file a symbolic link
// points to, for a link). On any failure the temporary file is removed and the result is false.
// An existing file's permissions carry over.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace files
