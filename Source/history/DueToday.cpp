#include "history/DueToday.h"

#include <cmath>
#include <ctime>

namespace history {

namespace {

// The local midnight that begins the day of seconds, plus days days.
std::time_t localMidnight(std::time_t seconds, int days)
{
    std::tm day{};
    localtime_r(&seconds, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_mday += days;
    day.tm_isdst = -1;
    return std::mktime(&day);
}

} // namespace

WallClock::time_point endOfToday(WallClock::time_point now)
{
    return WallClock::from_time_t(localMidnight(WallClock::to_time_t(now), 1));
}

DueToday dueToday(const std::vector<DuePosition>& positions, WallClock::time_point now)
{
    const std::int64_t end_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(endOfToday(now).time_since_epoch()).count();
    DueToday today;
    for (const DuePosition& position : positions) {
        if (position.due_ms < end_ms) {
            today.due.push_back(position);
        } else if (!today.next_ms || position.due_ms < *today.next_ms) {
            today.next_ms = position.due_ms;
        }
    }
    return today;
}

std::int32_t daysAfterToday(WallClock::time_point now, std::int64_t at_ms)
{
    const std::time_t today = localMidnight(WallClock::to_time_t(now), 0);
    // Floor, so a time before 1970 still falls on its own day.
    const auto at_s = static_cast<std::time_t>(at_ms >= 0 ? at_ms / 1000 : (at_ms - 999) / 1000);
    const std::time_t day = localMidnight(at_s, 0);
    // A day across a clock change is 23 or 25 hours long.
    return static_cast<std::int32_t>(std::lround(std::difftime(day, today) / 86400.0));
}

} // namespace history
