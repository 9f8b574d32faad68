#pragma once

#include "detection/DetectedNote.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace training {

// What one call of the training engine decided, as a value: the note it judged and the verdict,
// the target it found and the one it showed next, the score after it, and whether the drill
// ended. Times are on the engine's clock.
struct DrillStep {
    using Clock = std::chrono::steady_clock;

    enum class Verdict { None, Correct, Wrong, UnclearPluck };

    struct Target {
        std::int32_t midiNote = 0;
        // The string an "every place" drill names; -1 in the other drills.
        std::int32_t stringIndex = -1;
        Clock::time_point shownAt{};
    };

    struct Found {
        Target target;
        bool firstTry = false;
        // The notes (MIDI) heard before it, in order.
        std::vector<std::int32_t> wrongNotes;
        // From being shown (in a degree drill: from the degree sounding) to being found, pauses
        // left out.
        double response_s = 0.0;
    };

    struct Score {
        std::int32_t firstTryCorrect = 0;
        std::int32_t answered = 0;
        std::int32_t streak = 0;
    };

    struct Finish {
        // Pauses left out of both.
        double session_s = 0.0;
        double meanResponse_s = 0.0;
    };

    // When the engine took the step; a found target was found then.
    Clock::time_point at{};
    // The note judged in this step.
    std::optional<detection::DetectedNote> heard;
    Verdict verdict = Verdict::None;
    // For UnclearPluck: the loudest block peak since the pluck began (amplitude, 0 to 1), so the
    // page can tell a pluck too quiet from one not clear.
    float unclearPeak = 0.0f;
    // For Correct: the target found.
    std::optional<Found> found;
    // The target shown in this step (after the one found, when both).
    std::optional<Target> shown;
    Score score;
    std::optional<Finish> finished;

    // Whether there is anything to show or record.
    bool happened() const { return verdict != Verdict::None || shown.has_value() || finished.has_value(); }
};

} // namespace training
