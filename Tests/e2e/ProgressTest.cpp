#include "AppSession.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>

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

} // namespace
