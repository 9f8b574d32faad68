/*
 * Checks that recording a found target also updates the memory row of its position, and that due
 * positions are counted and listed from those rows. A memory row belongs to a mode, a note and a
 * string, where -1 stands for no string. The tests work out the expected due times by calling
 * reviewed themselves, so they prove which reviews reach which row and in what order, not the
 * formulas. Other tests cover a failed write, a file migrated from version 2, and the split
 * between today and later days.
 */
#include "HistoryFixture.h"
#include "history/DueToday.h"
#include "history/MemoryModel.h"
#include "history/PracticeHistory.h"

#include <gtest/gtest.h>

namespace {

using namespace history;
using namespace historyfixture;
using namespace std::chrono_literals;

using PositionMemoryTest = HistoryTest;

// For kNoon this gives 1797336000000, the same unit and epoch as the found_at_ms and due_ms
// columns.
std::int64_t ms(WallClock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// The memory's rows as text, in key order.
std::vector<std::vector<std::string>> memoryRows(const fs::path& file)
{
    // The sort puts ear before fretboard, and string -1 before the real strings, so expected rows
    // must be listed in that order. The due time shows when the last review was and what it made
    // of the memory.
    return rows(file, "SELECT mode, midi_note, string_index, reviews, due_ms FROM memory "
                      "ORDER BY mode, midi_note, string_index");
}

// Query results come back as strings, so expected times are compared in that form.
std::string text(std::int64_t value)
{
    return std::to_string(value);
}

// Four targets of one note give three rows: string 3 is reviewed twice, while string 4 and the ear
// drill each have a memory of their own.
TEST_F(PositionMemoryTest, EachFoundTargetReviewsItsPositionOfItsMode)
{
    PracticeHistory history(file);
    const auto fretboard = history.beginDrill(drill(training::TrainingMode::Fretboard));
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    ASSERT_TRUE(fretboard && ear);
    ASSERT_TRUE(history.recordTarget(*fretboard, found(52, 3, kNoon, true, 2.0)));
    ASSERT_TRUE(history.recordTarget(*fretboard, found(52, 4, kNoon + 5s, false, 4.0, {"F3"})));
    ASSERT_TRUE(history.recordTarget(*fretboard, found(52, 3, kNoon + 2h, true, 0.8)));
    ASSERT_TRUE(history.recordTarget(*ear, found(52, -1, kNoon + 3h, true, 2.0)));

    const MemoryState first = reviewed(std::nullopt, Grade::Good, ms(kNoon));
    // The second review must start from the first state. Built from nothing, it would give another
    // due time and a count of 1.
    const MemoryState again = reviewed(first, Grade::Easy, ms(kNoon + 2h));
    const MemoryState missed = reviewed(std::nullopt, Grade::Again, ms(kNoon + 5s));
    const MemoryState byEar = reviewed(std::nullopt, Grade::Good, ms(kNoon + 3h));
    EXPECT_EQ(memoryRows(file), (std::vector<std::vector<std::string>>{
                                    {"ear", "52", "-1", "1", text(byEar.due_ms)},
                                    {"fretboard", "52", "3", "2", text(again.due_ms)},
                                    {"fretboard", "52", "4", "1", text(missed.due_ms)},
                                }));
}

// The target and its memory are one write: when the memory cannot be written, neither is.
TEST_F(PositionMemoryTest, ATargetWhoseMemoryCannotBeWrittenIsNotRecorded)
{
    {
        // Opening the history once creates the memory table, which must exist before a trigger can
        // be put on it.
        PracticeHistory history(file);
    }
    execute(file, "CREATE TRIGGER refuse BEFORE INSERT ON memory BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    PracticeHistory history(file);
    const auto id = history.beginDrill(drill());
    ASSERT_TRUE(id);
    EXPECT_FALSE(history.recordTarget(*id, found(40, -1, kNoon, true, 1.0)));
    EXPECT_NE(history.lastError(), "");
    // The target's row must be gone too. If it stayed, the history would count an answer that the
    // memory never saw.
    EXPECT_EQ(single(file, "SELECT count(*) FROM targets"), "0");
    // This runs on a second connection, so it also needs the failed write to have let go of its
    // lock.
    execute(file, "DROP TRIGGER refuse");
    EXPECT_TRUE(history.recordTarget(*id, found(40, -1, kNoon, true, 1.0))) << "the transaction was closed";
    EXPECT_EQ(history.lastError(), "");
}

// Version 2 had no memory: migrating keeps every row and replays the targets in the order they were
// found (not the order of their rows), leaving out rows the program never writes.
TEST_F(PositionMemoryTest, AVersionTwoFileKeepsEveryRowAndGainsTheMemoryOfItsTargets)
{
    craftHistory(file);
    // Row 1 was found exactly 86,400,000 ms after row 2, so replaying by id would grade the
    // position Easy before Again. String 9 is not a string and is taken as none, which gives the
    // fretboard row with -1. Rows 5 and 6 are the two that get no memory, though they stay in
    // targets.
    execute(file, "INSERT INTO drills VALUES(2, 1797332400000, 'ear', '', 20, 'fast', 1, 3, 40.0);"
                  "INSERT INTO targets VALUES(1, 1, 64, 0, 0, 1797422400000, 1, '', 1.0);"   // a day later
                  "INSERT INTO targets VALUES(2, 1, 64, 0, 0, 1797336000000, 0, 'F4', 5.0);" // first
                  "INSERT INTO targets VALUES(3, 1, 64, 9, 0, 1797336000000, 1, '', 2.0);"   // string 9: none
                  "INSERT INTO targets VALUES(4, 2, 64, NULL, 0, 1797336000000, 1, '', 2.0);"
                  "INSERT INTO targets VALUES(5, 1, 200, 0, 0, 1797336000000, 1, '', 2.0);"   // no MIDI note
                  "INSERT INTO targets VALUES(6, 1, 65, 0, 0, 1797336000000, 1, '', -1.0);"); // no time
    // Both tables are read before the history is opened, since opening is what migrates the file.
    const auto kept = rows(file, "SELECT * FROM targets ORDER BY id");
    const auto drills = rows(file, "SELECT * FROM drills ORDER BY id");
    {
        PracticeHistory history(file);
        ASSERT_TRUE(history.usable()) << history.lastError();
    }
    EXPECT_EQ(single(file, "PRAGMA user_version"), std::to_string(PracticeHistory::schemaVersion()));
    EXPECT_EQ(rows(file, "SELECT * FROM targets ORDER BY id"), kept);
    EXPECT_EQ(rows(file, "SELECT * FROM drills ORDER BY id"), drills);

    const MemoryState missed = reviewed(std::nullopt, Grade::Again, 1797336000000);
    // The Easy review a day later builds on the miss, so the position of rows 1 and 2 ends with
    // two reviews.
    const MemoryState later = reviewed(missed, Grade::Easy, 1797422400000);
    const MemoryState good = reviewed(std::nullopt, Grade::Good, 1797336000000);
    EXPECT_EQ(memoryRows(file), (std::vector<std::vector<std::string>>{
                                    {"ear", "64", "-1", "1", text(good.due_ms)},
                                    {"fretboard", "64", "-1", "1", text(good.due_ms)},
                                    {"fretboard", "64", "0", "2", text(later.due_ms)},
                                }));
}

TEST_F(PositionMemoryTest, DuePositionsAreCountedByModeAndListedForASelectionSoonestFirst)
{
    PracticeHistory history(file);
    const auto fretboard = history.beginDrill(drill(training::TrainingMode::Fretboard));
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    // Again: due in under half a day; Good: in about three days; Easy: in about two weeks.
    ASSERT_TRUE(history.recordTarget(*fretboard, found(45, 5, kNoon, false, 3.0)));      // A2, low E
    ASSERT_TRUE(history.recordTarget(*fretboard, found(45, 4, kNoon - 1h, false, 3.0))); // A2, A string
    ASSERT_TRUE(history.recordTarget(*fretboard, found(64, -1, kNoon, true, 2.0)));      // E4, any string
    ASSERT_TRUE(history.recordTarget(*fretboard, found(76, 0, kNoon, true, 0.5)));       // E5, high E
    ASSERT_TRUE(history.recordTarget(*ear, found(45, -1, kNoon, false, 3.0)));

    // A miss on a new position is due again after 0.40255 days, about 9 hours 40 minutes. By the
    // next noon the two fretboard misses and the ear miss are due, while the Good and Easy
    // positions are not.
    EXPECT_EQ(history.dueCount(ModeFilter::All, kNoon + 24h), 3);
    EXPECT_EQ(history.dueCount(ModeFilter::Fretboard, kNoon + 24h), 2);
    EXPECT_EQ(history.dueCount(ModeFilter::Ear, kNoon + 24h), 1);
    // Even the earliest, found at 11:00, falls due only at about 20:40.
    EXPECT_EQ(history.dueCount(ModeFilter::All, kNoon), 0);
    EXPECT_EQ(history.dueCount(ModeFilter::Fretboard, kNoon + 30 * 24h), 4);

    // The low E and A strings up to fret 5: A2 on both, no E4 and no E5.
    std::vector<theory::Position> among;
    // The notes run from 45 to 50 on string 4 and from 40 to 45 on string 5, so A2 occurs twice,
    // at fret 0 and at fret 5.
    for (int string = 4; string <= 5; ++string) {
        for (int fret = 0; fret <= 5; ++fret) {
            among.push_back({string, fret, theory::positionNote(string, fret)});
        }
    }
    const std::vector<DuePosition> low = history.memoryPositions(training::TrainingMode::Fretboard, among);
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[0].stringIndex, 4) << "found an hour earlier, so due an hour earlier";
    EXPECT_EQ(low[1].stringIndex, 5);
    EXPECT_EQ(low[0].midiNote, 45);

    // The B string (index 1) holds E4 at fret 5: the E4 asked without a string counts.
    const std::vector<DuePosition> high =
        history.memoryPositions(training::TrainingMode::Fretboard, {{1, 5, 64}, {0, 12, 76}});
    // The list is not limited to what is due now: E4 comes about three days later and E5 about two
    // weeks later. Each is returned as stored, so E4 keeps string -1 although it matched a place
    // on string 1.
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[0].midiNote, 64);
    EXPECT_EQ(high[0].stringIndex, -1);
    EXPECT_EQ(high[1].midiNote, 76);
    // The ear memory holds only A2, and the fretboard's E4 must not stand in for it.
    EXPECT_TRUE(history.memoryPositions(training::TrainingMode::Ear, {{1, 5, 64}}).empty());
}

// Today ends at the local midnight (the tests run in UTC; kNoon is 12:00).
TEST_F(PositionMemoryTest, TodaysDuePositionsEndAtMidnightAndTheNextIsCountedInCalendarDays)
{
    const std::int64_t noon_ms = ms(kNoon);
    const std::int64_t hour_ms = 3600 * 1000;
    // Each entry is a note, a string and a due time. The one 50 hours overdue still counts for
    // today, and so does 23:00 tonight, but midnight itself belongs to tomorrow and is therefore
    // the next due time.
    const DueToday today = dueToday({{40, -1, noon_ms - 50 * hour_ms},
                                     {41, 5, noon_ms + 11 * hour_ms},
                                     {42, 5, noon_ms + 12 * hour_ms},
                                     {43, 5, noon_ms + 40 * hour_ms}},
                                    kNoon);
    ASSERT_EQ(today.due.size(), 2u);
    EXPECT_EQ(today.due[0].midiNote, 40);
    EXPECT_EQ(today.due[1].midiNote, 41);
    EXPECT_EQ(today.next_ms, noon_ms + 12 * hour_ms);
    // With nothing due after today there is no next time, so the optional is empty.
    EXPECT_FALSE(dueToday({{40, -1, noon_ms}}, kNoon).next_ms);
    EXPECT_EQ(endOfToday(kNoon), kNoon + 12h);

    const struct {
        std::int64_t after_h;
        std::int32_t days;
    } cases[] = {{-13, -1}, {-12, 0}, {11, 0}, {12, 1}, {35, 1}, {36, 2}, {24 * 30, 30}};
    // Days are counted by date, not in blocks of 24 hours. From noon, 13 hours back is 23:00
    // yesterday and gives -1, while 35 hours on is 23:00 tomorrow and still gives 1. At 36 hours
    // the date changes again, which gives 2.
    for (const auto& c : cases) {
        EXPECT_EQ(daysAfterToday(kNoon, noon_ms + c.after_h * hour_ms), c.days) << c.after_h << " h";
    }
}

} // namespace
