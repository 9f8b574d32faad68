/*
 * Checks that the practice history keeps the training modes apart when it stores, counts and
 * exports them. One helper records a finished drill per mode through PracticeHistory; the tests
 * then look at the raw database rows, the per-mode queries and the CSV export. The expected rows
 * and totals follow from the order of the mode table and from the one mode that gets two targets,
 * so a change to either has to be carried through all of them.
 */
#include "HistoryFixture.h"
#include "history/PracticeHistory.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace history;
using namespace historyfixture;
using namespace std::chrono_literals;
using training::TrainingMode;

using DrillModesTest = HistoryTest;

// The order here is the order the drills are recorded in, and so that of the rows expected by id
// and in the export. The stored word only labels failures; the tests spell the words out again.
const struct {
    TrainingMode mode;
    ModeFilter filter;
    const char* stored;
} kModes[] = {
    {TrainingMode::Fretboard, ModeFilter::Fretboard, "fretboard"},
    {TrainingMode::Ear, ModeFilter::Ear, "ear"},
    {TrainingMode::EveryPlace, ModeFilter::EveryPlace, "every-place"},
    {TrainingMode::DegreesByEar, ModeFilter::DegreesByEar, "degrees-by-ear"},
};

// One drill per mode, each finding A2 on the A string (index 4), and the "every place" drill A2 on
// the low E string (index 5) as well: each position of each mode is a memory of its own.
void recordADrillPerMode(PracticeHistory& history)
{
    // Moves on a minute per target across all the drills: five targets run from 29 to 25 minutes
    // before noon, so all of them lie in the past when progress is asked for at noon.
    auto at = kNoon - 30min;
    for (const auto& m : kModes) {
        const auto id = history.beginDrill(drill(m.mode, at));
        ASSERT_TRUE(id) << history.lastError();
        if (m.mode == TrainingMode::EveryPlace) {
            ASSERT_TRUE(history.recordTarget(*id, found(45, 5, at += 1min, true, 1.2)));
        }
        ASSERT_TRUE(history.recordTarget(*id, found(45, 4, at += 1min, false, 2.5, {"A#2"})));
        ASSERT_TRUE(history.endDrill(*id, {0, 1, 4.0}));
    }
}

// The helper's ASSERTs return only from the helper, hence the ASSERT_NO_FATAL_FAILURE around the
// call. The memory rows are sorted by the mode's word, not by the order of recording.
TEST_F(DrillModesTest, EachModeIsStoredByItsWordAndReadApartFromTheOthers)
{
    PracticeHistory history(file);
    ASSERT_NO_FATAL_FAILURE(recordADrillPerMode(history));
    EXPECT_EQ(
        rows(file, "SELECT mode FROM drills ORDER BY id"),
        (std::vector<std::vector<std::string>>{{"fretboard"}, {"ear"}, {"every-place"}, {"degrees-by-ear"}}));
    EXPECT_EQ(rows(file, "SELECT mode, midi_note, string_index FROM memory ORDER BY mode, string_index"),
              (std::vector<std::vector<std::string>>{{"degrees-by-ear", "45", "4"},
                                                     {"ear", "45", "4"},
                                                     {"every-place", "45", "4"},
                                                     {"every-place", "45", "5"},
                                                     {"fretboard", "45", "4"}}));

    // Past the longest interval the memory gives, a year.
    const auto later = kNoon + 24h * 400;
    for (const auto& m : kModes) {
        SCOPED_TRACE(m.stored);
        const int places = m.mode == TrainingMode::EveryPlace ? 2 : 1;
        EXPECT_EQ(history.progress(m.filter, kNoon).targets, places);
        EXPECT_EQ(history.dueCount(m.filter, later), places);
        // Both places of A2 are offered, the open A string and the fifth fret of the low E; only
        // those the mode has a memory of come back.
        EXPECT_EQ(history.memoryPositions(m.mode, {{4, 0, 45}, {5, 5, 45}}).size(),
                  static_cast<std::size_t>(places));
    }
    // One place for each of three modes and two for "every place": 1 + 1 + 2 + 1. The same note
    // and string in two modes is counted twice.
    EXPECT_EQ(history.progress(ModeFilter::All, kNoon).targets, 5);
    EXPECT_EQ(history.dueCount(ModeFilter::All, later), 5);
}

TEST_F(DrillModesTest, TheExportNamesEachRowsMode)
{
    PracticeHistory history(file);
    ASSERT_NO_FATAL_FAILURE(recordADrillPerMode(history));
    const fs::path csv = folder / "export.csv";
    ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
    // Rows end in CR LF; the selection's own line breaks inside its quotes are LF alone.
    const std::string exported = fileBytes(csv);
    // Starting at a CR LF passes over the file's first line, the header, and over line breaks
    // inside a quoted selection. The capture is the third column.
    const std::regex rowStart("\r\n\\d+,[^,]*,([^,]*),");
    std::vector<std::string> modes;
    for (auto row = std::sregex_iterator(exported.begin(), exported.end(), rowStart);
         row != std::sregex_iterator(); ++row) {
        modes.push_back((*row)[1]);
    }
    // The export has a row per target, not per drill, so "every-place" appears twice.
    EXPECT_EQ(modes,
              (std::vector<std::string>{"fretboard", "ear", "every-place", "every-place", "degrees-by-ear"}));
}

} // namespace
