#pragma once

#include <chrono>

namespace app {

// When the 50 ms tick is due. Missed ticks are never made up in a burst: after a stall one
// tick runs at once and the period restarts from the end of its work.
class TickSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kPeriod{50};

    explicit TickSchedule(Clock::time_point now) : nextTick_(now + kPeriod) {}

    bool due(Clock::time_point now) const { return now >= nextTick_; }

    // Call after the tick's work, with the time read after it.
    void advance(Clock::time_point now)
    {
        nextTick_ += kPeriod;
        if (nextTick_ < now)
            nextTick_ = now + kPeriod;
    }

    // Whole milliseconds until the tick is due, rounded up, never negative.
    int waitMs(Clock::time_point now) const
    {
        if (now >= nextTick_)
            return 0;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextTick_ - now);
        return static_cast<int>(left.count());
    }

    Clock::time_point nextTick() const { return nextTick_; }

private:
    Clock::time_point nextTick_;
};

} // namespace app
