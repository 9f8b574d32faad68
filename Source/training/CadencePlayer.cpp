/*
 * Walks through a cadence by comparing the caller's time with the end of the current step. begin
 * loads the steps without sounding any, and advance or cancel then hands back the notes to
 * release. sounding_ keeps what is still held between those calls.
 */
#include "training/CadencePlayer.h"

#include <utility>

namespace training {

namespace {

CadencePlayer::Duration lengthOf(const CadenceStep& step)
{
    return std::chrono::milliseconds(step.duration_ms);
}

} // namespace

void CadencePlayer::begin(std::vector<CadenceStep> steps, Duration now)
{
    steps_ = std::move(steps);
    current_ = 0;
    started_ = false;
    stepEnds_ = now;
    sounding_.clear();
    state_ = steps_.empty() ? State::Finished : State::Playing;
}

CadencePlayer::Change CadencePlayer::advance(Duration now)
{
    Change change;
    if (state_ != State::Playing) {
        return change;
    }
    std::size_t reached = current_;
    bool moved = !started_;
    if (!started_) {
        started_ = true;
        stepEnds_ += lengthOf(steps_[0]);
    }
    // Ends add up from the planned times, not from now, so late calls cause no drift: with 500 ms
    // steps, a call at 1100 ms lands in the third.
    while (reached < steps_.size() && now >= stepEnds_) {
        ++reached;
        moved = true;
        if (reached < steps_.size()) {
            stepEnds_ += lengthOf(steps_[reached]);
        }
    }
    if (!moved) {
        return change;
    }
    change.release = std::move(sounding_);
    sounding_.clear();
    current_ = reached;
    if (current_ == steps_.size()) {
        state_ = State::Finished;
        return change;
    }
    sounding_ = steps_[current_].midiNotes;
    change.sound = sounding_;
    return change;
}

std::vector<int> CadencePlayer::cancel()
{
    state_ = State::Idle;
    return std::exchange(sounding_, {});
}

} // namespace training
