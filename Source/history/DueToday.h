#pragma once

#include "history/PracticeHistory.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace history {

// Which positions are due today: those due before the local midnight that ends today, most
// overdue first, and when the first of the rest falls due (none when there is no rest).
struct DueToday {
    std::vector<DuePosition> due;
    std::optional<std::int64_t> next_ms;
};

// positions: soonest due first, as PracticeHistory::memoryPositions gives them.
DueToday dueToday(const std::vector<DuePosition>& positions, WallClock::time_point now);
// The local midnight that ends the day of now.
WallClock::time_point endOfToday(WallClock::time_point now);
// Local calendar days from the day of now to the day of at_ms: 0 today, 1 tomorrow.
std::int32_t daysAfterToday(WallClock::time_point now, std::int64_t at_ms);

} // namespace history
