#include "AppSession.h"
#include "support/SqliteRows.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace std::chrono_literals;
using e2e::showing;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

constexpr auto kJudgeTimeout = 15s;
constexpr int kE2 = 40;
constexpr int kA2 = 45;
constexpr std::int64_t kTwoDays_ms = 2LL * 24 * 60 * 60 * 1000;

// The local midnight that ends today, in Unix milliseconds.
std::int64_t tonight_ms()
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_mday += 1;
    day.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&day)) * 1000;
}

std::string positionsDue(int count, const char* tail)
{
    return std::to_string(count) + (count == 1 ? " position" : " positions") + tail;
}

// A drill in the real window, then what it left due: on the progress page and as the start page's
// offer, and that offer played as a drill of its own.
class DueReview : public e2e::AppSession {
protected:
    DueReview() : AppSession("due-review") {}

    void SetUp() override
    {
        AppSession::SetUp();
        writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\nRestrictStrings=true\n"
                      "Selection/Strings=000011\n"
                      "Selection/FretFrom=0\nSelection/FretTo=0\n");
    }

    // The environment points XDG_DATA_HOME at the settings folder too.
    std::filesystem::path historyFile() const { return configHome.path() / "Fretquill" / "history.sqlite3"; }

    // The positions due before midnight, by the file.
    int dueInFile() const
    {
        const auto rows = test::sqliteRows(historyFile(), "SELECT count(*) FROM memory WHERE due_ms < " +
                                                              std::to_string(tonight_ms()));
        return rows.empty() ? -1 : std::stoi(rows.front().front());
    }

    // As if the drill had been played two days ago: every memory falls due that much earlier.
    void reviewedTwoDaysEarlier() const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(historyFile().c_str(), &db), SQLITE_OK);
        const std::string shift = std::to_string(kTwoDays_ms);
        EXPECT_EQ(sqlite3_exec(db,
                               ("UPDATE memory SET last_review_ms = last_review_ms - " + shift +
                                ", due_ms = due_ms - " + shift)
                                   .c_str(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
};

TEST_F(DueReview, ADrillLeavesPositionsDueThatTheStartPageOffersAsADrill)
{
    {
        e2e::ProgramRun program(folder, environment());
        ASSERT_NO_FATAL_FAILURE(openStartPage(program));
        auto state =
            program.waitForState([](const nlohmann::json& s) { return visible(s, "due-status"); }, 5s);
        EXPECT_EQ(text(state, "due-status"), "Nothing due yet");

        // Three rounds over E2 and A2, each on its string, the first found after a wrong note.
        ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
        click(program, "start");
        state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
        ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
        ASSERT_NO_FATAL_FAILURE(pluck(targetNote(state) == kE2 ? kA2 : kE2));
        state = program.waitForState(
            [](const nlohmann::json& s) { return text(s, "feedback-text").rfind("Heard ", 0) == 0; },
            kJudgeTimeout);
        state = e2e::answerEveryRound(program, state, 3, [this](int note) { pluck(note); });
        ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();

        // Whether the missed one is due before midnight depends on the hour: the file says.
        const int due = dueInFile();
        ASSERT_GE(due, 0);
        click(program, "back");
        click(program, "progress");
        state = program.waitForState([](const nlohmann::json& s) { return visible(s, "due-today"); }, 5s);
        ASSERT_TRUE(showing(state, "ui/progress.rml")) << state.dump();
        EXPECT_EQ(text(state, "due-today"),
                  due == 0 ? "No positions due today" : positionsDue(due, " due today"));
        screenshot("progress-after-drill");
        close(program);
    }

    ASSERT_NO_FATAL_FAILURE(reviewedTwoDaysEarlier());
    const int due = dueInFile();
    ASSERT_GE(due, 1) << "the position found after a wrong note";
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    auto state = program.waitForState(
        [&](const nlohmann::json& s) { return text(s, "due-status") == positionsDue(due, " due"); }, 5s);
    EXPECT_EQ(text(state, "due-status"), positionsDue(due, " due"));
    screenshot("start-due");
    click(program, "progress");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "due-today"); }, 5s);
    EXPECT_EQ(text(state, "due-today"), positionsDue(due, " due today"));
    screenshot("progress-due");
    click(program, "back");
    program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, 5s);

    // From the keyboard: the focus starts on "Start training", and the offer is the next stop.
    ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
        << "the app has no JACK input";
    ASSERT_TRUE(e2e::pressKey(window, "Tab"));
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/training.rml")) << state.dump();
    EXPECT_EQ(text(state, "round-label"), "Round 1 / " + std::to_string(due));
    EXPECT_EQ(text(state, "string-label").rfind("String ", 0), 0u) << "asked on its string, as before";
    screenshot("due-drill");
    state = e2e::answerEveryRound(program, state, due, [this](int note) { pluck(note); });
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();

    click(program, "back");
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "due-status").rfind("Nothing due: next ", 0) == 0; },
        5s);
    EXPECT_EQ(text(state, "due-status").rfind("Nothing due: next ", 0), 0u) << text(state, "due-status");
    screenshot("start-nothing-due");
    close(program);
}

} // namespace
