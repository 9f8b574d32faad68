#pragma once

#include "history/PracticeHistory.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace training {
class TrainingEngine;
}

namespace ui {

// Writes a drill run from the training page into the practice history: the drill as it starts,
// each target as it is found, the results as it ends. Without a usable history every call does
// nothing, and the drill runs on. Main thread only.
class DrillRecorder {
public:
    using WallNow = std::function<history::WallClock::time_point()>;

    explicit DrillRecorder(history::PracticeHistory* practice, WallNow now = history::WallClock::now);

    // After the engine started the drill.
    void begin(const training::TrainingEngine& engine);
    void targetShown();
    // In the engine's correct event; stringIndex is the string the prompt named, or -1.
    void found(const training::TrainingEngine& engine, std::int32_t stringIndex);
    void finished(const training::TrainingEngine& engine);

private:
    history::PracticeHistory* practice_;
    WallNow now_;
    std::optional<std::int64_t> drillId_;
    history::WallClock::time_point shownAt_{};
};

} // namespace ui
