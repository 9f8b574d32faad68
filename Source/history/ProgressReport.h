#pragma once

#include "training/TrainingMode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

// Which drills a report or an export covers.
enum class ModeFilter : std::int32_t { All = 0, Fretboard = 1, Ear = 2, EveryPlace = 3, DegreesByEar = 4 };

// The one mode a filter keeps; none for All.
inline std::optional<training::TrainingMode> modeOf(ModeFilter filter)
{
    switch (filter) {
    case ModeFilter::Fretboard:
        return training::TrainingMode::Fretboard;
    case ModeFilter::Ear:
        return training::TrainingMode::Ear;
    case ModeFilter::EveryPlace:
        return training::TrainingMode::EveryPlace;
    case ModeFilter::DegreesByEar:
        return training::TrainingMode::DegreesByEar;
    case ModeFilter::All:
        break;
    }
    return std::nullopt;
}

// How well a note or a place is known, by the fixed thresholds of knowledgeOf (ReportBuilder.h).
enum class Knowledge : std::int32_t { Poor = 0, Fair = 1, Good = 2 };

// How well one place on the neck is known, from the targets asked on its string only.
struct PositionKnowledge {
    std::int32_t stringIndex = 0; // 0 is the high E, as in theory::Fretboard
    std::int32_t fret = 0;
    std::int32_t midiNote = 0;
    std::int32_t asked = 0;
    double firstTryRate = 0.0; // 0..1
    double medianResponse_s = 0.0;
    Knowledge level = Knowledge::Poor; // from the two figures above
};

// How far a place on the neck is learnt, by the rule of masteryOf (ReportBuilder.h).
enum class Mastery : std::int32_t { New = 0, Learning = 1, Known = 2, Fluent = 3 };
inline constexpr std::int32_t kMasteryStages = 4;

// One place's mastery stage, from every target ever asked on its string there.
struct PositionMastery {
    std::int32_t stringIndex = 0;
    std::int32_t fret = 0;
    std::int32_t midiNote = 0;
    Mastery stage = Mastery::New;
};

// One calendar day (local time) of the last 30; days without targets have answered == 0.
struct DayFigures {
    std::string date; // "2026-12-15"
    std::int32_t answered = 0;
    double firstTryRate = 0.0;
    double medianResponse_s = 0.0;
    // Places of the neck at each stage (by Mastery's value) as of the end of the day, from that
    // day's and every earlier target; they add up to every place on the neck.
    std::array<std::int32_t, kMasteryStages> positionsByStage{};
};

// A weakest note: by pitch and the string the prompt named (-1 when none was).
struct WeakNote {
    std::int32_t midiNote = 0;
    std::int32_t stringIndex = -1;
    std::int32_t asked = 0;
    double firstTryRate = 0.0;
    double medianResponse_s = 0.0;
    Knowledge level = Knowledge::Poor;
};

// What the progress page shows, for the last 30 days (the total covers all time). The weakest
// come first: lowest first-try rate, then slowest median response, then the most often asked,
// then the lower note and string.
struct ProgressReport {
    std::vector<PositionKnowledge> positions; // only places asked on their string at least once
    std::vector<PositionMastery> mastery;     // every place ever asked on its string; the rest are new
    std::vector<DayFigures> days;             // 30 entries, oldest first, ending today
    std::vector<WeakNote> weakest;            // one per note and named string, at most 10
    std::vector<WeakNote> weakestByPitch;     // one per note asked without a string, at most 10
    std::int32_t targets = 0;                 // found targets in the last 30 days
    double practice_s = 0.0;                  // all drills ever (of the filter's modes), pauses left out
};

} // namespace history
