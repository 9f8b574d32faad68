#pragma once

#include <filesystem>
#include <string_view>

namespace files {

// Replaces the file with bytes, or leaves it untouched: the bytes are written to a new file in the
// same folder, flushed to the disk and then renamed over the old one (over the file a symbolic link
// points to, for a link). On any failure the temporary file is removed and the result is false.
// An existing file's permissions carry over.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Removes the temporary files that saves of the file killed midway left in the folder they write
// in: only plain files of this user named exactly as writeFileAtomically names them, unchanged
// for a minute and not locked by a save still writing them (a save holds its file's lock while it
// writes and syncs; a minute is far more than creating, locking, closing and renaming take).
void removeStaleTemporaries(const std::filesystem::path& file);

// Makes a write past the file-size limit (ulimit -f) fail, as on a full disk, instead of the
// kernel's SIGXFSZ killing the process. For the program's entry, before anything is written.
void failWritesPastTheFileSizeLimit();

} // namespace files
