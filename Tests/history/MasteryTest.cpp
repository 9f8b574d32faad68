/*
 * Checks which mastery stage a progress report gives a string and fret, and how many positions
 * stand at each stage on each of its 30 days. The tests record targets into a real SQLite file
 * through PracticeHistory, ask it for a report and look the stage up by position. A target carries
 * a note and a string, and the fret follows as the note less the open string's note. Because a
 * stage rests on the latest five answers, found times and the order of the recordTarget calls are
 * part of each case.
 */
#include "HistoryFixture.h"
#include "history/PracticeHistory.h"
#include "history/ReportBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace history;
using namespace historyfixture;

using MasteryTest = HistoryTest;

// A fixed 24 hours equals one calendar day here because the fixture sets TZ to UTC, which has no
// clock changes.
constexpr auto kDay = std::chrono::hours(24);

struct Answer {
    bool firstTry;
    double response_s;
};

struct StageCase {
    const char* name;
    std::vector<Answer> answers; // oldest first, one minute apart, ending at kNoon
    Mastery stage;
};

// A position the report does not list comes back as New, so an expected New cannot tell a listed
// position from an absent one. That is why the tests also check the size of report.mastery.
Mastery stageAt(const ProgressReport& report, std::int32_t string, std::int32_t fret)
{
    for (const PositionMastery& position : report.mastery) {
        if (position.stringIndex == string && position.fret == fret) {
            return position.stage;
        }
    }
    return Mastery::New;
}

TEST_F(MasteryTest, AStageComesFromThePlacesLastFiveReviewsAtTheBounds)
{
    // The stage needs five answers, all first tries, and then follows their median, with each
    // bound belonging to the slower stage. The times 0.5, 0.5, 0.99, 3, 3 have the median 0.99 and
    // give Fluent, although their mean is about 1.6. With 1.0 in the middle they give Known.
    const std::vector<StageCase> cases = {
        {"never asked", {}, Mastery::New},
        {"one fast first try", {{true, 0.5}}, Mastery::Learning},
        {"four fast first tries", {{true, 0.5}, {true, 0.5}, {true, 0.5}, {true, 0.5}}, Mastery::Learning},
        {"five at 0.9 s", {{true, 0.9}, {true, 0.9}, {true, 0.9}, {true, 0.9}, {true, 0.9}}, Mastery::Fluent},
        {"median just under 1 s",
         {{true, 0.5}, {true, 0.5}, {true, 0.99}, {true, 3}, {true, 3}},
         Mastery::Fluent},
        {"median exactly 1 s", {{true, 0.5}, {true, 0.5}, {true, 1.0}, {true, 3}, {true, 3}}, Mastery::Known},
        {"median just under 2 s",
         {{true, 1.99}, {true, 1.99}, {true, 1.99}, {true, 9}, {true, 9}},
         Mastery::Known},
        {"median exactly 2 s",
         {{true, 2.0}, {true, 2.0}, {true, 2.0}, {true, 0.5}, {true, 0.5}},
         Mastery::Learning},
        {"one miss among fast",
         {{true, 0.5}, {true, 0.5}, {false, 0.5}, {true, 0.5}, {true, 0.5}},
         Mastery::Learning},
        {"a miss six reviews ago is forgotten",
         {{false, 9}, {true, 0.5}, {true, 0.5}, {true, 0.5}, {true, 0.5}, {true, 0.5}},
         Mastery::Fluent},
        {"slow past, fast now",
         {{false, 9},
          {false, 9},
          {false, 9},
          {true, 1.5},
          {true, 1.5},
          {true, 1.5},
          {true, 1.5},
          {true, 1.5}},
         Mastery::Known},
        {"fast past, a miss last",
         {{true, 0.5}, {true, 0.5}, {true, 0.5}, {true, 0.5}, {true, 0.5}, {false, 0.5}},
         Mastery::Learning},
    };
    PracticeHistory history(file);
    // The drill starts before its oldest answers, which are dated 35 days before kNoon.
    const auto drillId = history.beginDrill(drill(training::TrainingMode::Fretboard, kNoon - 40 * kDay));
    ASSERT_TRUE(drillId);
    // Each case on its own fret of the low E string (index 5, open E2 = 40); the first half of the
    // answers more than 30 days ago, so that the stage is seen to read them.
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& answers = cases[c].answers;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            // For five answers the half is 2, so answers 0 and 1 fall 35 days back and answers 2
            // to 4 at 11:57, 11:58 and 11:59. A single answer has a half of 0 and counts as
            // recent. Times rise with i in both halves, which keeps the answers oldest first.
            const auto at = i < answers.size() / 2 ? kNoon - 35 * kDay + std::chrono::minutes(i)
                                                   : kNoon - std::chrono::minutes(answers.size() - i);
            ASSERT_TRUE(history.recordTarget(*drillId, found(40 + static_cast<std::int32_t>(c), 5, at,
                                                             answers[i].firstTry, answers[i].response_s)));
        }
    }
    const ProgressReport report = history.progress(ModeFilter::All, kNoon + 1h);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        EXPECT_EQ(stageAt(report, 5, static_cast<std::int32_t>(c)), cases[c].stage) << cases[c].name;
    }
    // The first of the 12 cases records no target, so 11 positions are expected. Without this
    // check a listed but unasked position would pass, as stageAt gives New either way.
    EXPECT_EQ(report.mastery.size(), cases.size() - 1) << "only places asked are listed";
    EXPECT_EQ(stageAt(report, 0, 0), Mastery::New);
}

// The same place gets different stages depending on the mode filter, because the filter picks the
// answers before the last five are taken.
TEST_F(MasteryTest, TheStagesOfOneModeAndOnlyOfPlacesOnTheirString)
{
    PracticeHistory history(file);
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    const auto fretboard = history.beginDrill(drill());
    for (int i = 0; i < 5; ++i) {
        const auto at = kNoon - std::chrono::minutes(10 - i);
        history.recordTarget(*ear, found(45, 4, at, true, 0.5));        // A2, A string open
        // String -1 means that no string was asked for, so these five fast answers cannot be tied
        // to a fret and must add no entry to the list.
        history.recordTarget(*fretboard, found(64, -1, at, true, 0.5)); // E4 on no string
    }
    // The only fretboard answer for the open A string is a miss, and it is later than the five ear
    // answers. Under All, the last five are therefore four fast first tries and this miss, which
    // gives Learning.
    history.recordTarget(*fretboard, found(45, 4, kNoon, false, 4.0));
    EXPECT_EQ(stageAt(history.progress(ModeFilter::Ear, kNoon + 1h), 4, 0), Mastery::Fluent);
    const ProgressReport fretboardOnly = history.progress(ModeFilter::Fretboard, kNoon + 1h);
    EXPECT_EQ(stageAt(fretboardOnly, 4, 0), Mastery::Learning);
    EXPECT_EQ(fretboardOnly.mastery.size(), 1u) << "E4 without a string is on no place";
    EXPECT_EQ(stageAt(history.progress(ModeFilter::All, kNoon + 1h), 4, 0), Mastery::Learning);
}

// Targets found in the same millisecond (an imported or hand-written file) count in the order they
// were recorded, not by whether they were first tries.
TEST_F(MasteryTest, TargetsFoundAtOneTimeCountInTheOrderRecorded)
{
    // Frets 1 and 2 get the same six answers, one miss and five fast first tries, all at kNoon,
    // and differ only in where the miss stands. Breaking the tie by anything but recording order
    // would give both frets the same stage.
    PracticeHistory history(file);
    const auto drillId = history.beginDrill(drill());
    history.recordTarget(*drillId, found(41, 5, kNoon, false, 0.5));
    for (int i = 0; i < 5; ++i) {
        history.recordTarget(*drillId, found(41, 5, kNoon, true, 0.5));
        history.recordTarget(*drillId, found(42, 5, kNoon, true, 0.5));
    }
    history.recordTarget(*drillId, found(42, 5, kNoon, false, 0.5));
    const ProgressReport report = history.progress(ModeFilter::All, kNoon + 1h);
    EXPECT_EQ(stageAt(report, 5, 1), Mastery::Fluent) << "the miss came first";
    EXPECT_EQ(stageAt(report, 5, 2), Mastery::Learning) << "the miss came last";
}

// A day's counts use every target found up to that day's end, so a position keeps its stage
// through days without practice. Index 29 is the day of the report and index 0 is 29 days earlier,
// so n days ago is index 29 - n.
TEST_F(MasteryTest, EachDayCountsThePlacesAtEachStageAsOfItsEnd)
{
    PracticeHistory history(file);
    const auto drillId = history.beginDrill(drill(training::TrainingMode::Fretboard, kNoon - 40 * kDay));
    // 40 days ago, before the 30 days: G3 on the G string (index 3, fret 0) five times fast.
    for (int i = 0; i < 5; ++i) {
        history.recordTarget(*drillId, found(55, 3, kNoon - 40 * kDay + std::chrono::minutes(i), true, 0.5));
    }
    // Five days ago: A3 on the G string (fret 2) once. Two days ago: four more, under 2 s.
    history.recordTarget(*drillId, found(57, 3, kNoon - 5 * kDay, true, 1.5));
    for (int i = 0; i < 4; ++i) {
        // With the answer from three days before, these make five first tries with a median of 1.5
        // s, which moves A3 from Learning to Known at index 27.
        history.recordTarget(*drillId, found(57, 3, kNoon - 2 * kDay + std::chrono::minutes(i), true, 1.5));
    }
    // Today: G3 missed.
    history.recordTarget(*drillId, found(55, 3, kNoon, false, 0.5));

    const ProgressReport report = history.progress(ModeFilter::All, kNoon + 1h);
    ASSERT_EQ(report.days.size(), 30u);
    using Counts = std::array<std::int32_t, kMasteryStages>; // new, learning, known, fluent
    // Each row adds up to 150, the number of positions counted. G3 is Fluent from day 0 on, though
    // no target of those 30 days has touched it yet.
    EXPECT_EQ(report.days[0].positionsByStage, (Counts{149, 0, 0, 1})) << "from targets before the 30 days";
    EXPECT_EQ(report.days[23].positionsByStage, (Counts{149, 0, 0, 1}));
    EXPECT_EQ(report.days[24].positionsByStage, (Counts{148, 1, 0, 1})) << "five days ago";
    EXPECT_EQ(report.days[26].positionsByStage, (Counts{148, 1, 0, 1}));
    EXPECT_EQ(report.days[27].positionsByStage, (Counts{148, 0, 1, 1})) << "two days ago";
    EXPECT_EQ(report.days[28].positionsByStage, (Counts{148, 0, 1, 1})) << "a day without targets";
    // The miss pushes out G3's oldest answer, leaving four fast tries and a miss, so G3 drops from
    // Fluent to Learning while A3 stays Known.
    EXPECT_EQ(report.days[29].positionsByStage, (Counts{148, 1, 1, 0})) << "today";

    const ProgressReport none = PracticeHistory(folder / "empty.sqlite3").progress(ModeFilter::All, kNoon);
    EXPECT_EQ(none.days.back().positionsByStage, (Counts{150, 0, 0, 0}));
}

} // namespace
