/*
 * Converts training modes to their stored text and back, and tells which modes sound the target.
 * Parsing searches with the writing function, so the spellings live in one place.
 */
#include "training/TrainingMode.h"

#include <array>

namespace training {

namespace {

// A mode left out of this list would still be written but would parse back as Fretboard.
constexpr std::array<TrainingMode, 4> kModes = {TrainingMode::Fretboard, TrainingMode::Ear,
                                                TrainingMode::EveryPlace, TrainingMode::DegreesByEar};

} // namespace

std::string_view trainingModeText(TrainingMode mode)
{
    switch (mode) {
    case TrainingMode::Ear:
        return "ear";
    case TrainingMode::EveryPlace:
        return "every-place";
    case TrainingMode::DegreesByEar:
        return "degrees-by-ear";
    case TrainingMode::Fretboard:
        break;
    }
    // Also the result for a value outside the enum.
    return "fretboard";
}

TrainingMode parseTrainingMode(std::string_view text)
{
    for (const TrainingMode mode : kModes) {
        if (trainingModeText(mode) == text) {
            return mode;
        }
    }
    return TrainingMode::Fretboard;
}

bool isHeardMode(TrainingMode mode)
{
    return mode == TrainingMode::Ear || mode == TrainingMode::DegreesByEar;
}

} // namespace training
