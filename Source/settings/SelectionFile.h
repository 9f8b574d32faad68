#pragma once

#include "theory/NoteSelection.h"

#include <string>
#include <string_view>

namespace files {
class IniFile;
}

namespace settings {

// The selection stored under `prefix` (such as "/Training/Selection"), normalised. Missing or
// unacceptable values keep their defaults, silently.
theory::NoteSelection readSelection(const files::IniFile& file, std::string_view prefix);
void writeSelection(files::IniFile& file, std::string_view prefix, const theory::NoteSelection& selection);
// The selection as settings.ini stores it, alone in a "[Selection]" section: what the practice
// history keeps of a drill's notes.
std::string selectionText(const theory::NoteSelection& selection);

} // namespace settings
