#include "AppSession.h"
#include "history/PracticeHistory.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::showing;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

constexpr auto kJudgeTimeout = 15s;
constexpr int kE2 = 40;
constexpr int kA2 = 45;

// "2026-12-15": today as the program's report names it (local time).
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return date;
}

// A short drill in the real window, then the progress page over the history it left (in the
// session's own data folder).
class Progress : public e2e::AppSession {
protected:
    Progress() : AppSession("progress") {}

    void SetUp() override
    {
        AppSession::SetUp();
        writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\nRestrictStrings=true\n"
                      "Selection/Strings=000011\n"
                      "Selection/FretFrom=0\nSelection/FretTo=0\n");
    }
};

TEST_F(Progress, ADrillShowsOnTheNeckAndAsTodaysPointOnTheCharts)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));

    // Nothing played yet: one calm line and a way to training.
    click(program, "progress");
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "empty-line"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/progress.rml")) << state.dump();
    EXPECT_EQ(text(state, "empty-line"), "Your progress shows up here once you have played a drill.");
    EXPECT_FALSE(visible(state, "notice")) << text(state, "notice");
    screenshot("empty");

    // Its "Start training" leads to a drill of three rounds over the open low strings, each named
    // with its string, the first found after a wrong note.
    ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
        << "the app has no JACK input";
    click(program, "start-training");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/training.rml")) << state.dump();
    click(program, "start");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    const int first = targetNote(state);
    ASSERT_NO_FATAL_FAILURE(pluck(first == kE2 ? kA2 : kE2));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "feedback-text").rfind("Heard ", 0) == 0; },
        kJudgeTimeout);
    ASSERT_EQ(text(state, "round-label"), "Round 1 / 3") << state.dump();
    state = e2e::answerEveryRound(program, state, 3, [this](int note) { pluck(note); });
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    ASSERT_EQ(text(state, "result-accuracy"), "67%");

    // Back leads to the page the drill was started from, which asks the history again.
    click(program, "back");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "accuracy-today"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/progress.rml")) << state.dump();
    ASSERT_TRUE(visible(state, "accuracy-today")) << state.dump();
    EXPECT_FALSE(visible(state, "notice")) << text(state, "notice");
    EXPECT_EQ(text(state, "summary"), "3 notes found in the last 30 days");
    // The notes asked, on their strings; the rest of the neck stays plain.
    EXPECT_EQ(text(state, "marker-5-0"), "E");
    EXPECT_EQ(text(state, "marker-4-0"), "A");
    EXPECT_FALSE(visible(state, "marker-5-5")) << "A2 was asked on the A string only";
    EXPECT_FALSE(visible(state, "marker-0-0"));
    EXPECT_NE(text(state, "weak-rows").find("6 \u00B7 E"), std::string::npos) << text(state, "weak-rows");
    // Today's point on both charts: drawn (it has a box), with today's figures.
    EXPECT_EQ(text(state, "accuracy-today"), today() + ": 67%");
    EXPECT_TRUE(visible(state, "response-today"));
    EXPECT_EQ(text(state, "response-today").rfind(today() + ": ", 0), 0u) << text(state, "response-today");
    screenshot("progress");

    click(program, "filter-ear");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "empty-line"); }, 5s);
    EXPECT_EQ(text(state, "empty-line"), "No ear drills in the last 30 days.");
    close(program);
}

// A history written before the program starts: a file set aside at its opening, a fretboard drill
// on the A and low E strings, frets 5 to 8, and an ear drill over two of the same notes.
void writeHistory(const std::filesystem::path& dataHome)
{
    using history::WallClock;
    const std::filesystem::path file = dataHome / "Fretquill" / "history.sqlite3";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "not a history\n";
    history::PracticeHistory practice(file);
    ASSERT_TRUE(practice.usable()) << practice.lastError();
    ASSERT_EQ(practice.setAsideFiles().size(), 1u);
    const auto at = WallClock::now() - 10min;
    const auto add = [&](std::int64_t drill, int note, int string, int firstTries, int misses,
                         double response_s) {
        for (int i = 0; i < firstTries + misses; ++i) {
            history::FoundTarget target;
            target.midiNote = note;
            target.stringIndex = string;
            target.shownAt = at;
            target.foundAt = at + std::chrono::milliseconds(static_cast<int>(response_s * 1000));
            target.firstTry = i < firstTries;
            target.response_s = response_s;
            ASSERT_TRUE(practice.recordTarget(drill, target)) << practice.lastError();
        }
    };
    history::DrillStart start;
    start.startedAt = at;
    start.selection = "[Selection]\n";
    start.notesPerSession = 60;
    start.detector = "standard";
    const auto fretboard = practice.beginDrill(start);
    ASSERT_TRUE(fretboard.has_value());
    // Low E (string 6): A2 to C3; A string (5): D3 to F3. Good, fair and poor, and 78 % fast.
    add(*fretboard, 45, 5, 10, 0, 1.2);
    add(*fretboard, 46, 5, 7, 2, 1.4);
    add(*fretboard, 47, 5, 3, 3, 2.0);
    add(*fretboard, 48, 5, 9, 0, 4.0);
    add(*fretboard, 50, 4, 9, 1, 2.0);
    add(*fretboard, 51, 4, 5, 5, 7.0);
    add(*fretboard, 52, 4, 8, 1, 1.8);
    add(*fretboard, 53, 4, 10, 0, 0.8);
    start.mode = training::TrainingMode::Ear;
    const auto ear = practice.beginDrill(start);
    ASSERT_TRUE(ear.has_value());
    add(*ear, 50, -1, 2, 2, 3.0); // D3, which the open D sounds too
    add(*ear, 52, -1, 4, 0, 2.0); // E3, the low E's 12th fret too
}

// The page over a history the test wrote: what it shows, and where the export says it wrote,
// with the page scrolled to its end.
TEST_F(Progress, APreparedHistoryShowsOnlyWhatWasAskedAndTheExportIsToldWhereTheUserLooks)
{
    ASSERT_NO_FATAL_FAILURE(writeHistory(configHome.path()));
    // The file chooser starts in the home folder: the session's own.
    auto variables = environment();
    variables["HOME"] = configHome.path().string();
    e2e::ProgramRun program(folder, variables);
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    click(program, "progress");
    auto state =
        program.waitForState([](const nlohmann::json& s) { return visible(s, "weak-pitch-rows"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/progress.rml")) << state.dump();
    EXPECT_EQ(text(state, "summary"), "81 notes found in the last 30 days");

    // Only the places the fretboard drill named.
    EXPECT_EQ(text(state, "marker-4-5"), "D");
    EXPECT_EQ(text(state, "marker-5-8"), "C");
    EXPECT_FALSE(visible(state, "marker-3-0")) << "open D, never asked there";
    EXPECT_FALSE(visible(state, "marker-5-12")) << "low E fret 12, never asked there";
    // Weakest first, by first tries (then the slower first): 50 % at 7 s, 50 %, 78 %, 89 %, 90 %,
    // then the three always found first try, the slowest first. Note and string, then the rest.
    const std::string rows = text(state, "weak-rows");
    std::size_t from = 0;
    for (const char* row : {"D\u266F35 \u00B7 A", "B26 \u00B7 E", "A\u266F26 \u00B7 E", "E35 \u00B7 A",
                            "D35 \u00B7 A", "C36 \u00B7 E", "A26 \u00B7 E", "F35 \u00B7 A"}) {
        const std::size_t at = rows.find(row, from);
        ASSERT_NE(at, std::string::npos) << row << " after " << from << " in " << rows;
        from = at + 1;
    }
    EXPECT_EQ(rows.find("\u2013"), std::string::npos) << "no row without a string: " << rows;
    EXPECT_EQ(text(state, "weak-pitch-rows").rfind("D3", 0), 0u) << text(state, "weak-pitch-rows");
    // The file set aside before, named with where it is; the notice starts no sentence mid-word.
    EXPECT_FALSE(visible(state, "notice")) << text(state, "notice");
    EXPECT_NE(
        text(state, "set-aside")
            .find("kept as " + (configHome.path() / "Fretquill").string() + "/history.sqlite3.foreign-"),
        std::string::npos)
        << text(state, "set-aside");
    screenshot("prepared-history");

    // The mastery view: its legend, and today's places by stage (A2 known, F3 fluent, the rest
    // learning: the last of five or more missed, too slow, or asked fewer times).
    click(program, "view-mastery");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "mastery-legend"); }, 5s);
    ASSERT_TRUE(visible(state, "mastery-legend")) << state.dump();
    EXPECT_FALSE(visible(state, "level-legend"));
    EXPECT_EQ(text(state, "stages-today"), today() + ": 6 learning \u00B7 1 known \u00B7 1 fluent");
    EXPECT_EQ(text(state, "marker-4-5"), "D");
    screenshot("mastery");

    // Scrolled to the end of the page, then exported with the chooser's own name and folder.
    const auto [x, y] = e2e::centreOf(state, "weak-pitch-rows");
    ASSERT_TRUE(e2e::wheelAt(window, x, std::min(y, 600), 30, true));
    // Scrolling sends the program nothing, so the state file shows it only after the export.
    std::this_thread::sleep_for(500ms);
    click(program, "export-csv");
    unsigned long chooser = 0;
    for (int i = 0; i < 100 && chooser == 0; ++i) {
        for (const unsigned long w : display.windowsOf(program.pid())) {
            chooser = w != window ? w : chooser;
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(chooser, 0u) << "no file chooser";
    std::this_thread::sleep_for(1s); // the chooser takes its keys once it has drawn
    ASSERT_TRUE(e2e::pressKey(chooser, "Return"));
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "export-status"); }, 10s);
    ASSERT_TRUE(visible(state, "export-status")) << state.dump();
    EXPECT_EQ(text(state, "export-status").rfind("History written to " + configHome.path().string(), 0), 0u)
        << text(state, "export-status");
    const int statusY = e2e::centreOf(state, "export-status").second;
    EXPECT_GT(statusY, 0) << "the outcome is on screen, by the button";
    EXPECT_LT(statusY, display.windowSize(window).second);
    EXPECT_LT(e2e::centreOf(state, "summary").second, 0) << "the page is scrolled to its end";
    screenshot("exported");
    close(program);
}

} // namespace
