#pragma once

#include <filesystem>
#include <string_view>

// Replaces the file at path with bytes, or leaves it untouched: the bytes are written to a new
// file in the same folder, flushed to the disk and then renamed over the old one. On any failure
// the temporary file is removed and the result is false. An existing file's permissions carry over.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
