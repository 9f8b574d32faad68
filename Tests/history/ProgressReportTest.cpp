#include "HistoryFixture.h"
#include "history/PracticeHistory.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

namespace {

using namespace history;
using namespace historyfixture;

using ProgressTest = HistoryTest;

// Finds one place in the report, or nullptr if no target touched it. The pointer leads into the
// report's own list, so the report must outlive it.
const PositionKnowledge* at(const ProgressReport& report, std::int32_t string, std::int32_t fret)
{
    for (const PositionKnowledge& position : report.positions) {
        if (position.stringIndex == string && position.fret == fret) {
            return &position;
        }
    }
    return nullptr;
}

// A fixed 24 hours, not a calendar day; the clock change test therefore uses explicit times
// instead.
constexpr auto kDay = std::chrono::hours(24);

// Targets keep their note and string; the report places them by the tuning it is asked for, so
// drop D's open D sits at fret 0 of the sixth string, and E2 there at fret 2.
TEST_F(ProgressTest, PlacesAreWhereTheTuningSoundsEachNoteOnItsString)
{
    PracticeHistory history(file);
    const auto drill = history.beginDrill(historyfixture::drill());
    history.recordTarget(*drill, found(38, 5, kNoon, true, 1.0));
    history.recordTarget(*drill, found(40, 5, kNoon, true, 1.0));
    history.endDrill(*drill, DrillEnd{2, 2, 10.0});

    const ProgressReport dropD =
        history.progress(ModeFilter::All, kNoon + 1h, *theory::parseTuning("drop-d"));
    ASSERT_EQ(dropD.positions.size(), 2u);
    ASSERT_NE(at(dropD, 5, 0), nullptr);
    EXPECT_EQ(at(dropD, 5, 0)->midiNote, 38);
    ASSERT_NE(at(dropD, 5, 2), nullptr);
    EXPECT_EQ(at(dropD, 5, 2)->midiNote, 40);

    const ProgressReport standard = history.progress(ModeFilter::All, kNoon + 1h);
    ASSERT_EQ(standard.positions.size(), 1u) << "D2 lies below the standard low E";
    EXPECT_EQ(at(standard, 5, 0)->midiNote, 40);
    EXPECT_EQ(standard.targets, 2) << "yet it was still asked and found";
}

TEST_F(ProgressTest, AReportCoversThirtyCalendarDaysAndCountsPositionsOnlyByTheNamedString)
{
    PracticeHistory history(file);
    const auto fretboard = history.beginDrill(drill());
    // E4 without a string: by pitch only, on no place of the neck.
    history.recordTarget(*fretboard, found(64, -1, kNoon, true, 1.0));
    // E4 on the B string (index 1, fret 5), yesterday, after a miss.
    history.recordTarget(*fretboard, found(64, 1, kNoon - kDay, false, 3.0, {"F4"}));
    // A2 on the A string: at the start of the oldest day, and just before it.
    const auto oldest = kNoon - 29 * kDay - 12h;
    history.recordTarget(*fretboard, found(45, 4, oldest, true, 2.0));
    history.recordTarget(*fretboard, found(45, 4, oldest - 1s, false, 9.0));
    history.endDrill(*fretboard, DrillEnd{2, 4, 100.0});
    // An ear drill that never ended: its time is that of its targets.
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    history.recordTarget(*ear, found(50, -1, kNoon, false, 4.0));
    history.recordTarget(*ear, found(50, -1, kNoon + 1s, true, 1.5));

    const ProgressReport report = history.progress(ModeFilter::Fretboard, kNoon + 1h);
    EXPECT_EQ(report.targets, 3);
    EXPECT_DOUBLE_EQ(report.practice_s, 100.0);
    ASSERT_EQ(report.days.size(), 30u);
    EXPECT_EQ(report.days.front().date, "2026-11-16");
    EXPECT_EQ(report.days.back().date, "2026-12-15");
    const std::int32_t answered[] = {report.days[0].answered, report.days[27].answered,
                                     report.days[28].answered, report.days[29].answered};
    EXPECT_EQ(std::vector<std::int32_t>(std::begin(answered), std::end(answered)),
              (std::vector<std::int32_t>{1, 0, 1, 1}));
    EXPECT_DOUBLE_EQ(report.days[28].firstTryRate, 0.0);
    EXPECT_DOUBLE_EQ(report.days[28].medianResponse_s, 3.0);

    ASSERT_EQ(report.positions.size(), 2u) << "E4 on the B string and A2 on the A string";
    const PositionKnowledge* bString = at(report, 1, 5);
    ASSERT_NE(bString, nullptr);
    EXPECT_EQ(bString->midiNote, 64);
    EXPECT_EQ(bString->asked, 1) << "the E4 asked without a string is not the B string's";
    EXPECT_DOUBLE_EQ(bString->firstTryRate, 0.0);
    EXPECT_DOUBLE_EQ(bString->medianResponse_s, 3.0);
    EXPECT_EQ(at(report, 0, 0), nullptr) << "the open high E was never asked";
    EXPECT_EQ(at(report, 4, 0)->asked, 1) << "the target before the oldest day is left out";

    ASSERT_EQ(report.weakest.size(), 2u);
    EXPECT_EQ(report.weakest.front().midiNote, 64);
    EXPECT_EQ(report.weakest.front().stringIndex, 1);
    EXPECT_EQ(report.weakest.back().stringIndex, 4);
    ASSERT_EQ(report.weakestByPitch.size(), 1u);
    EXPECT_EQ(report.weakestByPitch.front().midiNote, 64);
    EXPECT_EQ(report.weakestByPitch.front().asked, 1);

    const ProgressReport earOnly = history.progress(ModeFilter::Ear, kNoon + 1h);
    EXPECT_EQ(earOnly.targets, 2);
    EXPECT_DOUBLE_EQ(earOnly.practice_s, 5.5);
    EXPECT_EQ(earOnly.days.back().answered, 2);
    EXPECT_DOUBLE_EQ(earOnly.days.back().firstTryRate, 0.5);
    EXPECT_DOUBLE_EQ(earOnly.days.back().medianResponse_s, 2.75);

    const ProgressReport all = history.progress(ModeFilter::All, kNoon + 1h);
    EXPECT_EQ(all.targets, 5);
    EXPECT_DOUBLE_EQ(all.practice_s, 105.5);
}

TEST_F(ProgressTest, DaysAreLocalCalendarDaysAcrossAClockChange)
{
    const test::ScopedEnv berlin("TZ", "Europe/Berlin");
    // The C library must read TZ again before local times follow the new zone.
    tzset();
    // Clocks went back on 2026-10-25 at 03:00 CEST: that day has 25 hours.
    const auto now = WallClock::from_time_t(1793275200);               // 2026-10-29 13:00 CET
    const auto earlyOnTheLongDay = WallClock::from_time_t(1792881000); // 2026-10-25 00:30 CEST
    const auto nextMidnight = WallClock::from_time_t(1792969200);      // 2026-10-26 00:00 CET
    PracticeHistory history(file);
    const auto id = history.beginDrill(drill());
    history.recordTarget(*id, found(40, -1, earlyOnTheLongDay, true, 1.0));
    // This target comes almost 24.5 hours after the one before it, yet both belong to 25 October.
    // Days cut every 24 hours back from a midnight would put the earlier one on the 24th.
    history.recordTarget(*id, found(41, -1, nextMidnight - 1s, true, 1.0));
    history.recordTarget(*id, found(42, -1, nextMidnight, true, 1.0));
    const ProgressReport report = history.progress(ModeFilter::All, now);
    tzset();
    ASSERT_EQ(report.days.size(), 30u);
    EXPECT_EQ(report.days[25].date, "2026-10-25");
    EXPECT_EQ(report.days[25].answered, 2);
    EXPECT_EQ(report.days[26].date, "2026-10-26");
    EXPECT_EQ(report.days[26].answered, 1);
    EXPECT_EQ(report.days.back().date, "2026-10-29");
}

TEST_F(ProgressTest, AnEmptyHistoryGivesThirtyEmptyDays)
{
    PracticeHistory history(file);
    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    EXPECT_EQ(report.days.size(), 30u);
    // Days without targets still carry their dates.
    EXPECT_TRUE(std::all_of(report.days.begin(), report.days.end(),
                            [](const DayFigures& day) { return day.answered == 0 && !day.date.empty(); }));
    EXPECT_TRUE(report.positions.empty());
    EXPECT_TRUE(report.weakest.empty());
    EXPECT_EQ(report.practice_s, 0.0);
}

TEST_F(ProgressTest, AtMostTenWeakestNotesAreListedWeakestFirst)
{
    PracticeHistory history(file);
    const auto id = history.beginDrill(drill());
    for (int note = 40; note < 60; ++note) {
        history.recordTarget(*id, found(note, 5, kNoon, true, 1.0 + (note - 40) * 0.25));
        history.recordTarget(*id, found(note, -1, kNoon, true, 1.0 + (note - 40) * 0.25));
    }
    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    for (const auto* listed : {&report.weakest, &report.weakestByPitch}) {
        ASSERT_EQ(listed->size(), 10u);
        EXPECT_EQ(listed->front().midiNote, 59) << "the slowest";
        EXPECT_EQ(listed->back().midiNote, 50);
    }
}

// A drill on the A and low E strings, frets 5 to 8, and an ear drill over the same notes: the
// neck shows only the places the fretboard drill named, the ear drill's notes count by pitch.
TEST_F(ProgressTest, ANoteAskedWithoutAStringCountsByPitchAndPaintsNoPosition)
{
    PracticeHistory history(file);
    const auto fretboard = history.beginDrill(drill());
    history.recordTarget(*fretboard, found(50, 4, kNoon, true, 1.0));  // D3, A string fret 5
    history.recordTarget(*fretboard, found(45, 5, kNoon, false, 3.0)); // A2, low E fret 5
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    history.recordTarget(*ear, found(50, -1, kNoon, false, 4.0)); // D3, which the open D also sounds
    history.recordTarget(*ear, found(52, -1, kNoon, true, 2.0));  // E3, also the low E's 12th fret

    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    EXPECT_EQ(report.targets, 4);
    ASSERT_EQ(report.positions.size(), 2u);
    ASSERT_NE(at(report, 4, 5), nullptr);
    EXPECT_EQ(at(report, 4, 5)->asked, 1) << "the ear drill's D3 was not asked on the A string";
    EXPECT_EQ(at(report, 3, 0), nullptr) << "open D";
    EXPECT_EQ(at(report, 5, 12), nullptr) << "low E, fret 12";

    ASSERT_EQ(report.weakest.size(), 2u);
    for (const WeakNote& weak : report.weakest) {
        EXPECT_GE(weak.stringIndex, 0);
    }
    ASSERT_EQ(report.weakestByPitch.size(), 2u);
    EXPECT_EQ(report.weakestByPitch[0].midiNote, 50);
    EXPECT_EQ(report.weakestByPitch[0].stringIndex, -1);
    EXPECT_EQ(report.weakestByPitch[1].midiNote, 52);

    const ProgressReport fretboardOnly = history.progress(ModeFilter::Fretboard, kNoon);
    EXPECT_TRUE(fretboardOnly.weakestByPitch.empty());
    EXPECT_EQ(fretboardOnly.positions.size(), 2u);
    const ProgressReport earOnly = history.progress(ModeFilter::Ear, kNoon);
    EXPECT_TRUE(earOnly.positions.empty());
    EXPECT_TRUE(earOnly.weakest.empty());
    EXPECT_EQ(earOnly.weakestByPitch.size(), 2u);
}

// The table reads weakest first by the first-try rate it shows; of two as often found first try,
// the slower is weaker, then the one asked more often (the surer finding), then the lower note
// and string, so the order never depends on how the rows were read.
TEST_F(ProgressTest, TheWeakestNotesAreInOrderOfFirstTriesThenSpeedThenHowOftenAsked)
{
    struct Asked {
        std::int32_t note;
        std::int32_t string;
        int firstTries;
        int misses;
        double response_s;
    };
    // The first-try rates of the report that listed 78, 81, 90, 91, 92, 89, 100, 94 %: sorted by
    // a score that mixes in the speed, a slow 100 % came before a fast 89 %.
    const Asked asked[] = {
        {45, 5, 7, 2, 1.0},  // 78 %
        {46, 5, 9, 2, 1.0},  // 82 %
        {47, 5, 9, 1, 1.0},  // 90 %
        {48, 5, 8, 1, 1.0},  // 89 %
        {49, 5, 10, 0, 6.5}, // 100 %, slow
        {50, 4, 16, 1, 1.0}, // 94 %
        {51, 4, 9, 1, 2.0},  // 90 %, slower than 47
        {52, 4, 18, 2, 1.0}, // 90 %, as fast as 47, asked more often
        {53, 4, 9, 1, 1.0},  // 90 %, as 47 in every figure
    };
    PracticeHistory history(file);
    const auto id = history.beginDrill(drill());
    for (const Asked& a : asked) {
        for (int i = 0; i < a.firstTries + a.misses; ++i) {
            history.recordTarget(*id, found(a.note, a.string, kNoon, i < a.firstTries, a.response_s));
        }
    }
    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    std::vector<std::int32_t> order;
    for (const WeakNote& weak : report.weakest) {
        order.push_back(weak.midiNote);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{45, 46, 48, 51, 52, 47, 53, 50, 49}));
    for (std::size_t i = 1; i < report.weakest.size(); ++i) {
        EXPECT_LE(report.weakest[i - 1].firstTryRate, report.weakest[i].firstTryRate) << i;
    }
}

// Good: found first try at least 9 times in 10 with a median of 3 s or less. Poor: found first
// try less than 7 times in 10, or a median over 6 s. Fair: between.
TEST_F(ProgressTest, EachPositionIsGoodFairOrPoorByFixedThresholds)
{
    struct Case {
        const char* what;
        int firstTries;
        int misses;
        double response_s;
        Knowledge level;
    };
    const Case cases[] = {
        {"always first try, fast", 10, 0, 1.0, Knowledge::Good},
        {"9 in 10, at 3 s", 9, 1, 3.0, Knowledge::Good},
        {"9 in 10, just over 3 s", 9, 1, 3.1, Knowledge::Fair},
        {"78 %, fast", 7, 2, 1.0, Knowledge::Fair},
        {"7 in 10, 6 s", 7, 3, 6.0, Knowledge::Fair},
        {"always first try, but over 6 s", 10, 0, 6.5, Knowledge::Poor},
        {"2 in 3, fast", 2, 1, 1.0, Knowledge::Poor},
        {"always missed", 0, 4, 2.0, Knowledge::Poor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        PracticeHistory history(file);
        const auto id = history.beginDrill(drill());
        for (int i = 0; i < c.firstTries + c.misses; ++i) {
            history.recordTarget(*id, found(40, 5, kNoon, i < c.firstTries, c.response_s));
        }
        const ProgressReport report = history.progress(ModeFilter::All, kNoon);
        ASSERT_EQ(report.positions.size(), 1u);
        EXPECT_EQ(report.positions.front().level, c.level);
        ASSERT_EQ(report.weakest.size(), 1u);
        EXPECT_EQ(report.weakest.front().level, c.level);
    }
}

TEST_F(ProgressTest, WeakNotesWeighMoreBoundedAndOnlyByTheirModeAndMonth)
{
    PracticeHistory history(file);
    const auto fretboard = history.beginDrill(drill());
    // Fifty answers per note make the evidence strong, in contrast to the single miss of note 44
    // below.
    for (int i = 0; i < 50; ++i) {
        history.recordTarget(*fretboard, found(40, -1, kNoon, false, 8.0)); // always missed, slow
        history.recordTarget(*fretboard, found(41, -1, kNoon, true, 1.0));  // known
        history.recordTarget(*fretboard, found(42, -1, kNoon, i % 2 == 0, 3.0));
        history.recordTarget(*fretboard, found(43, -1, kNoon - 31 * kDay, false, 8.0)); // long ago
    }
    history.recordTarget(*fretboard, found(44, -1, kNoon, false, 8.0)); // missed once only
    const auto ear = history.beginDrill(drill(training::TrainingMode::Ear));
    history.recordTarget(*ear, found(45, -1, kNoon, false, 8.0));

    const auto weights =
        history.weakNoteWeights(training::TrainingMode::Fretboard, {40, 41, 42, 43, 44, 45, 46}, kNoon);
    ASSERT_EQ(weights.size(), 7u);
    // Each requested note gets an entry, with or without targets, and its weight stays between 1.0
    // for no extra practice and 4.0.
    for (const auto& [note, weight] : weights) {
        EXPECT_GE(weight, 1.0) << note;
        EXPECT_LE(weight, 4.0) << note;
    }
    EXPECT_GT(weights.at(40), 3.5);
    EXPECT_GT(weights.at(40), weights.at(42));
    EXPECT_GT(weights.at(42), weights.at(41));
    EXPECT_DOUBLE_EQ(weights.at(41), 1.0);
    EXPECT_DOUBLE_EQ(weights.at(43), 1.0) << "outside the 30 days";
    EXPECT_DOUBLE_EQ(weights.at(45), 1.0) << "asked in the other mode";
    EXPECT_DOUBLE_EQ(weights.at(46), 1.0) << "never asked";
    EXPECT_LT(weights.at(44), weights.at(40)) << "one miss is not yet a weak note";
    // The single miss of note 45 does count in its own mode, so the 1.0 above comes from the mode
    // filter and not from a lost target.
    EXPECT_GT(history.weakNoteWeights(training::TrainingMode::Ear, {45}, kNoon).at(45), 1.0);
}

TEST_F(ProgressTest, TheExportQuotesFieldsAsCsvAndWritesEveryTarget)
{
    PracticeHistory history(file);
    DrillStart start = drill(training::TrainingMode::Ear, kNoon);
    start.selection = "[Selection]\nName=\"Blues, minor\"\n";
    start.detector = "fast";
    const auto id = history.beginDrill(start);
    history.recordTarget(*id, found(61, 2, kNoon + 2500ms, false, 2.5, {"C4", "D\"4,"}));
    history.recordTarget(*id, found(40, -1, kNoon + 4s, true, 1.0));
    const fs::path csv = folder / "export.csv";
    ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
    // Fields with commas, quotes or line breaks are quoted, and their inner quotes doubled. Rows
    // end in CRLF while the line breaks inside a field stay as they are. String index 2 is written
    // as 3, counted from one, and a missing string as an empty field. The drill has not ended, but
    // its targets are exported.
    EXPECT_EQ(
        fileBytes(csv),
        "drill,drill_started_at,mode,detector,selection,note,midi_note,string,shown_at,found_at,first_try,"
        "wrong_names,response_s\r\n"
        "1,2026-12-15T12:00:00.000Z,ear,fast,\"[Selection]\nName=\"\"Blues, minor\"\"\n\",C#4,61,3,"
        "2026-12-15T12:00:00.000Z,2026-12-15T12:00:02.500Z,0,\"C4 D\"\"4,\",2.500\r\n"
        "1,2026-12-15T12:00:00.000Z,ear,fast,\"[Selection]\nName=\"\"Blues, minor\"\"\n\",E2,40,,"
        "2026-12-15T12:00:03.000Z,2026-12-15T12:00:04.000Z,1,,1.000\r\n");

    // The export does not create missing folders; it fails and tells the reason.
    EXPECT_FALSE(history.exportCsv(folder / "missing" / "export.csv"));
    EXPECT_NE(history.lastError(), "");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A file edited by hand or damaged may hold values the program never writes. A row whose note or
// response time is no such value is left out of the figures, the weights and the export; a string
// outside 0-5 reads as none named and a response longer than a day as a day, since the note was
// asked and found all the same. Practice time asks only whether the time is a duration.
TEST_F(ProgressTest, ImpossibleValuesInAHandWrittenFileAreLeftOutOrBoundedEverywhere)
{
    struct Case {
        const char* what;
        const char* midiNote;
        const char* stringIndex;
        const char* response_s;
        bool counted;
        std::int32_t stringIndexRead;
        double responseRead_s;
        double practice_s;
        const char* exported; // the note, MIDI note and string fields of the exported row
    };
    const Case cases[] = {
        {"an ordinary row on the low E", "64", "5", "2.5", true, 5, 2.5, 2.5, "E4,64,6"},
        {"infinity", "64", "5", "9e999", false, 0, 0, 0, ""},
        {"minus infinity", "64", "5", "-9e999", false, 0, 0, 0, ""},
        {"NaN, which SQLite keeps as NULL", "64", "5", "NULL", false, 0, 0, 0, ""},
        {"a negative response time", "64", "5", "-2.5", false, 0, 0, 0, ""},
        {"a response time in words", "64", "5", "'slow'", false, 0, 0, 0, ""},
        {"10^300 s counts as a day", "64", "5", "1e300", true, 5, 86400.0, 86400.0, "E4,64,6"},
        {"the largest string index", "64", "2147483647", "2.5", true, -1, 2.5, 2.5, "E4,64,"},
        {"a seventh string", "64", "6", "2.5", true, -1, 2.5, 2.5, "E4,64,"},
        {"-1 stored for no string", "64", "-1", "2.5", true, -1, 2.5, 2.5, "E4,64,"},
        {"a string in words", "64", "'low E'", "2.5", true, -1, 2.5, 2.5, "E4,64,"},
        {"MIDI 128", "128", "NULL", "2.5", false, 0, 0, 2.5, ""},
        {"a negative note", "-1", "NULL", "2.5", false, 0, 0, 2.5, ""},
        {"2^32 above E4, which a 32-bit read takes for E4", "4294967360", "5", "2.5", false, 0, 0, 2.5, ""},
        {"a note in words", "'E4'", "5", "2.5", false, 0, 0, 2.5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        craftHistory(file);
        craftTarget(file, c.midiNote, c.stringIndex, c.response_s);
        PracticeHistory history(file);
        ASSERT_TRUE(history.usable()) << history.lastError();

        const ProgressReport report = history.progress(ModeFilter::All, kNoon);
        EXPECT_EQ(report.targets, c.counted ? 1 : 0);
        EXPECT_EQ(report.days.back().answered, c.counted ? 1 : 0);
        // Only a named string is a place on the neck; without one, the note counts by pitch.
        const bool named = c.counted && c.stringIndexRead >= 0;
        EXPECT_EQ(report.positions.size(), named ? 1u : 0u);
        for (const PositionKnowledge& position : report.positions) {
            EXPECT_EQ(position.medianResponse_s, c.responseRead_s);
        }
        const std::vector<WeakNote>& listed = named ? report.weakest : report.weakestByPitch;
        EXPECT_EQ(report.weakest.size() + report.weakestByPitch.size(), c.counted ? 1u : 0u);
        ASSERT_EQ(listed.size(), c.counted ? 1u : 0u);
        if (c.counted) {
            EXPECT_EQ(listed.front().midiNote, 64);
            EXPECT_EQ(listed.front().stringIndex, c.stringIndexRead);
            EXPECT_EQ(listed.front().medianResponse_s, c.responseRead_s);
            EXPECT_EQ(report.days.back().medianResponse_s, c.responseRead_s);
        }
        // The drill never ended, so its time is that of its targets.
        EXPECT_EQ(report.practice_s, c.practice_s);

        const double weight = history.weakNoteWeights(training::TrainingMode::Fretboard, {64}, kNoon).at(64);
        if (c.counted) {
            EXPECT_GT(weight, 1.0);
            EXPECT_LE(weight, 4.0);
        } else {
            EXPECT_EQ(weight, 1.0);
        }

        const fs::path csv = folder / "export.csv";
        ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
        const std::string exported = fileBytes(csv);
        const std::string rows = exported.substr(exported.find("\r\n") + 2);
        if (!c.counted) {
            EXPECT_EQ(rows, "");
            continue;
        }
        char response[32];
        std::snprintf(response, sizeof response, "%.3f", c.responseRead_s);
        EXPECT_EQ(rows, std::string("1,2026-12-15T11:00:00.000Z,fretboard,standard,,") + c.exported +
                            ",2026-12-15T11:59:50.000Z,2026-12-15T12:00:00.000Z,0,F2," + response + "\r\n");
    }
}

// Drill times that are no durations are left out of the practice time, those over a day count as
// a day, for finished drills and for the targets of unfinished ones alike.
TEST_F(ProgressTest, PracticeTimeAddsOnlyDurations)
{
    craftHistory(file);
    for (const char* session_s : {"60", "9e999", "-9e999", "-5", "'long'", "1e300"}) {
        execute(file,
                std::string("INSERT INTO drills(started_at_ms, mode, selection, notes_per_session, detector, "
                            "session_s) VALUES(1797332400000, 'fretboard', '', 20, 'standard', ") +
                    session_s + ")");
    }
    for (const char* response_s : {"1.5", "9e999", "-1", "'x'", "NULL", "1e300"}) {
        craftTarget(file, "64", "5", response_s);
    }
    PracticeHistory history(file);
    ASSERT_TRUE(history.usable()) << history.lastError();
    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    EXPECT_EQ(report.practice_s, 60.0 + 86400.0 + 1.5 + 86400.0);
    EXPECT_EQ(report.targets, 2);
}

// A spreadsheet runs a field that begins like a formula (=HYPERLINK(...) opens a page): a text from
// the history that begins so gets a leading quote, which keeps it text.
TEST_F(ProgressTest, ExportedTextsThatBeginLikeAFormulaStayText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"=HYPERLINK(\"http://example.com\",\"x\")", "\"'=HYPERLINK(\"\"http://example.com\"\",\"\"x\"\")\""},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"[Selection]\nRoot=0\n", "\"[Selection]\nRoot=0\n\""},
        {" =1", " =1"},
        {"", ""},
    };
    for (const auto& [selection, exported] : cases) {
        SCOPED_TRACE(selection);
        fs::remove(file);
        PracticeHistory history(file);
        DrillStart start = drill(training::TrainingMode::Fretboard, kNoon);
        start.selection = selection;
        const auto id = history.beginDrill(start);
        history.recordTarget(*id, found(40, -1, kNoon + 1s, true, 1.0));
        const fs::path csv = folder / "export.csv";
        ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
        EXPECT_EQ(fileBytes(csv).substr(fileBytes(csv).find("\r\n") + 2),
                  std::string("1,2026-12-15T12:00:00.000Z,fretboard,standard,") + exported +
                      ",E2,40,,2026-12-15T12:00:00.000Z,2026-12-15T12:00:01.000Z,1,,1.000\r\n");
    }
}

// Every text field is guarded, and only those: a number the export writes stays a number, even a
// negative drill number a hand-written file holds.
TEST_F(ProgressTest, EveryExportedTextIsGuardedAndNoNumberIs)
{
    craftHistory(file);
    execute(file,
            "INSERT INTO drills VALUES(-3, 1797332400000, '=1+1', '-y', 20, '@x', NULL, NULL, NULL);"
            "INSERT INTO targets(drill_id, midi_note, string_index, shown_at_ms, found_at_ms, first_try, "
            "wrong_names, response_s) VALUES(-3, 40, 5, 1797335990000, 1797336000000, 0, '-E2 F2', 2.0)");
    PracticeHistory history(file);
    const fs::path csv = folder / "export.csv";
    ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
    const std::string exported = fileBytes(csv);
    EXPECT_EQ(exported.substr(exported.find("\r\n") + 2),
              "-3,2026-12-15T11:00:00.000Z,'=1+1,'@x,'-y,E2,40,6,2026-12-15T11:59:50.000Z,"
              "2026-12-15T12:00:00.000Z,0,'-E2 F2,2.000\r\n");
}

TEST_F(ProgressTest, TheExportLeavesATimeBefore1970OrAfter9999Empty)
{
    craftHistory(file);
    execute(file,
            "INSERT INTO targets(drill_id, midi_note, string_index, shown_at_ms, found_at_ms, first_try, "
            "wrong_names, response_s) VALUES(1, 64, NULL, -1500, 253402300800000, 1, '', 1.0)");
    PracticeHistory history(file);
    const fs::path csv = folder / "export.csv";
    ASSERT_TRUE(history.exportCsv(csv)) << history.lastError();
    const std::string exported = fileBytes(csv);
    EXPECT_EQ(exported.substr(exported.find("\r\n") + 2),
              "1,2026-12-15T11:00:00.000Z,fretboard,standard,,E4,64,,,,1,,1.000\r\n");
}

TEST_F(ProgressTest, TheReportsQueriesSearchTheirIndexes)
{
    PracticeHistory history(file);
    const std::vector<std::string> plans = history.queryPlans();
    ASSERT_EQ(plans.size(), 5u);
    EXPECT_NE(plans[0].find("SEARCH t USING COVERING INDEX targets_by_time"), std::string::npos) << plans[0];
    EXPECT_NE(plans[1].find("SEARCH t USING COVERING INDEX targets_by_drill"), std::string::npos) << plans[1];
    EXPECT_NE(plans[2].find("SEARCH t USING COVERING INDEX targets_by_note"), std::string::npos) << plans[2];
    // The memory holds a row per position, at most a few thousand: counting them all is quick.
    EXPECT_NE(plans[3].find("SCAN memory"), std::string::npos) << plans[3];
    EXPECT_NE(plans[4].find("SEARCH memory USING PRIMARY KEY (mode=?)"), std::string::npos) << plans[4];
    for (const std::string& plan : plans) {
        EXPECT_EQ(plan.find("SCAN t"), std::string::npos) << plan;
    }
}

} // namespace
