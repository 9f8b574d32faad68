#pragma once

#include "training/Cadence.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace training {

// Plays a cadence's steps one after the other by the drill's active time, so a pause holds it
// where it is. It only says which notes to release and to sound; the engine makes those
// synthesizer calls. Main thread only.
class CadencePlayer {
public:
    using Duration = std::chrono::steady_clock::duration;

    enum class State : std::int32_t { Idle = 0, Playing = 1, Finished = 2 };

    struct Change {
        std::vector<int> release;
        std::vector<int> sound;
    };

    // Starts at now; the first advance sounds the first step.
    void begin(std::vector<CadenceStep> steps, Duration now);
    // Moves to the step that sounds at now: releases what the step before held and sounds the new
    // step's notes (steps passed over in between, after a stall, never sound). Past the last step
    // it is Finished with nothing sounding.
    Change advance(Duration now);
    // Ends it where it is: the notes still sounding, for the caller to release.
    std::vector<int> cancel();

    State state() const { return state_; }
    const std::vector<int>& sounding() const { return sounding_; }

private:
    std::vector<CadenceStep> steps_;
    // The step sounding, once started_.
    std::size_t current_ = 0;
    bool started_ = false;
    Duration stepEnds_{};
    State state_ = State::Idle;
    std::vector<int> sounding_;
};

} // namespace training
