#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace files {

// Replaces the file with bytes, or leaves it untouched: the bytes are written to a new file in the
// same folder, flushed to the disk and then renamed over the old one (over the file a symbolic link
// points to, for a link). On any failure the temporary file is removed and the result is false.
// An existing file's permissions carry over.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Renames the file to "<name>.<why>-YYYYMMDD-HHMMSS" (local time) beside it, with "-2", "-3", ...
// after that when the name is taken, never replacing another file. The new path, or none when the
// file could not be renamed (error says why).
std::optional<std::filesystem::path> keepAside(const std::filesystem::path& file, std::string_view why,
                                               std::error_code& error);

// Removes the temporary files that saves of the file killed midway left in the folder they write
// in: only plain files of this user named exactly as writeFileAtomically names them, unchanged
// for a minute and not locked by a save still writing them (a save holds its file's lock while it
// writes and syncs; a minute is far more than creating, locking, closing and renaming take).
void removeStaleTemporaries(const std::filesystem::path& file);

// Makes a write past the file-size limit (ulimit -f) fail, as on a full disk, instead of the
// kernel's SIGXFSZ killing the process. For the program's entry, before anything is written.
void failWritesPastTheFileSizeLimit();

} // namespace files
