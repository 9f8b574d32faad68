#pragma once

#include "history/PracticeHistory.h"
#include "training/DrillStep.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace training {
class TrainingEngine;
}

namespace history {

// Records a drill in the practice history from the training engine's steps: the drill as it
// starts, each target as it is found, the results as it ends. Every time in a row is the
// engine's, placed on the wall clock's date by the drill's start, so a row's durations are the
// ones the engine measured. Without a usable history every call does nothing, and the drill runs
// on. Main thread only.
class DrillSession {
public:
    using WallNow = std::function<WallClock::time_point()>;

    explicit DrillSession(PracticeHistory* practice, WallNow now = WallClock::now);

    // The drill the engine's first step began; selection is its stored text (as in settings.ini).
    void begin(const training::TrainingEngine& engine, const training::DrillStep& first,
               const std::string& selection);
    // Writes the target a step found (stringIndex: the string its prompt named, or -1) and the
    // results of a step that ended the drill; other steps write nothing.
    void record(const training::DrillStep& step, std::int32_t stringIndex);

private:
    WallClock::time_point wallTimeOf(training::DrillStep::Clock::time_point engineTime) const;

    PracticeHistory* practice_;
    WallNow now_;
    std::optional<std::int64_t> drillId_;
    WallClock::time_point startedAt_{};
    training::DrillStep::Clock::time_point engineStartedAt_{};
};

} // namespace history
