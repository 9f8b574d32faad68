#pragma once

#include <cstdint>

namespace training {

// How targets are asked: shown on the fretboard, or sounded to be found by ear.
enum class TrainingMode : std::int32_t { Fretboard = 0, Ear = 1 };

} // namespace training
