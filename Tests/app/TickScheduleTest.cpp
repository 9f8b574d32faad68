#include "app/TickSchedule.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = app::TickSchedule::Clock;

// Runs a fake loop that wakes every millisecond and records when ticks ran.
std::vector<Clock::duration> tickTimes(app::TickSchedule& schedule, Clock::time_point start,
                                       Clock::time_point end)
{
    std::vector<Clock::duration> ticks;
    for (auto now = start; now < end; now += 1ms) {
        if (schedule.due(now)) {
            ticks.push_back(now - start);
            schedule.advance(now);
        }
    }
    return ticks;
}

TEST(TickSchedule, TicksEveryFiftyMillisecondsAndWaitsRoundedUp)
{
    const Clock::time_point t0{};
    app::TickSchedule schedule(t0);
    EXPECT_FALSE(schedule.due(t0 + 49ms));
    EXPECT_EQ(schedule.waitMs(t0 + 10ms + 500us), 40);
    EXPECT_EQ(schedule.waitMs(t0 + 60ms), 0);
    EXPECT_EQ(tickTimes(schedule, t0, t0 + 201ms), (std::vector<Clock::duration>{50ms, 100ms, 150ms, 200ms}));
}

TEST(TickSchedule, AStallGivesOneTickThenTheNormalPeriod)
{
    const Clock::time_point t0{};
    app::TickSchedule schedule(t0);
    const auto resume = t0 + 3s;
    ASSERT_TRUE(schedule.due(resume));
    const auto ticks = tickTimes(schedule, resume, resume + 120ms);
    EXPECT_EQ(ticks, (std::vector<Clock::duration>{0ms, 50ms, 100ms}));
}

TEST(TickSchedule, SlowTickWorkDoesNotPushLaterTicksBack)
{
    const Clock::time_point t0{};
    app::TickSchedule schedule(t0);
    schedule.advance(t0 + 70ms); // the tick due at 50 ms ran until 70 ms
    EXPECT_EQ(schedule.nextTick(), t0 + 100ms);
    schedule.advance(t0 + 180ms); // the one due at 100 ms ran until 180 ms: no second tick at once
    EXPECT_EQ(schedule.nextTick(), t0 + 230ms);
}

} // namespace
