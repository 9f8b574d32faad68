#pragma once

#include <cstdint>
#include <string_view>

namespace training {

// How targets are asked: shown on the fretboard, or sounded to be found by ear; and the teacher's
// drills: one note on every string in turn, and a degree heard after a cadence in the key.
enum class TrainingMode : std::int32_t { Fretboard = 0, Ear = 1, EveryPlace = 2, DegreesByEar = 3 };

// "fretboard", "ear", "every-place" or "degrees-by-ear", as settings.ini, the history and the
// training page spell them.
std::string_view trainingModeText(TrainingMode mode);
// The mode a text names exactly as trainingModeText spells it; any other text is Fretboard.
TrainingMode parseTrainingMode(std::string_view text);

// The target is heard rather than shown.
bool isHeardMode(TrainingMode mode);

} // namespace training
