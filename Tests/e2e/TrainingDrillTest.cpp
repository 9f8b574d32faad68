#include "AppSession.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

constexpr auto kJudgeTimeout = 15s;
constexpr int kE2 = 40;
constexpr int kA2 = 45;

// Fretboard mode without reference notes, on the open A and low E strings.
class TrainingDrill : public e2e::AppSession {
protected:
    TrainingDrill() : AppSession("training-drill") {}

    void SetUp() override
    {
        AppSession::SetUp();
        writeSettings("[Training]\n"
                      "Mode=fretboard\n"
                      "PlayReferenceNote=false\n"
                      "Selection/Strings=000011\n"
                      "Selection/FretFrom=0\n"
                      "Selection/FretTo=0\n");
    }
};

TEST_F(TrainingDrill, PluckedNotesRunADrillFromSetupToResults)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    EXPECT_EQ(text(state, "selection-status"), "2 different notes, E2 to A2");
    screenshot("setup");

    click(program, "start");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    screenshot("round");

    // A wrong note first: the other open string.
    const int first = targetNote(state);
    const int wrong = first == kE2 ? kA2 : kE2;
    ASSERT_NO_FATAL_FAILURE(pluck(wrong));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "feedback-text").rfind("Heard ", 0) == 0; },
        kJudgeTimeout);
    EXPECT_EQ(text(state, "feedback-text"), wrong == kE2 ? "Heard E2" : "Heard A2") << state.dump();
    EXPECT_EQ(text(state, "feedback-detail"), "try again");
    ASSERT_EQ(text(state, "round-label"), "Round 1 / 3") << state.dump();

    // Then the right note of every round, read from the page each time. A right note moves the
    // round counter on (the last one shows the results): "Correct" alone could be the previous
    // round's, which stays shown a while.
    for (int round = 1; round <= 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(pluck(targetNote(state)));
        const std::string next = "Round " + std::to_string(round + 1) + " / 3";
        const auto judged = [&](const nlohmann::json& s) {
            return round < 3 ? text(s, "round-label") == next : visible(s, "result-accuracy");
        };
        state = program.waitForState(judged, kJudgeTimeout);
        ASSERT_TRUE(judged(state)) << "round " << round << " not judged right: " << state.dump();
    }

    EXPECT_EQ(text(state, "result-title"), "2/3 notes found");
    EXPECT_EQ(text(state, "result-accuracy"), "67%");
    EXPECT_EQ(text(state, "result-first-try"), "2 of 3 first try");
    screenshot("results");
    close(program);
}

// The options chosen on the setup page and the selection are saved on Start and read back by
// the next run, whose drill can then be paused, resumed and asked to repeat its note.
TEST_F(TrainingDrill, OptionsAndSelectionSurviveARestart)
{
    const std::string earHint = "Listen to the note, then play it on the fretboard";
    const auto showsHint = [&](const nlohmann::json& s) { return text(s, "hint") == earHint; };
    {
        e2e::ProgramRun program(folder, environment());
        ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
        click(program, "mode-ear");
        click(program, "start");
        const auto state = program.waitForState(showsHint, 5s);
        ASSERT_EQ(text(state, "hint"), earHint) << state.dump();
        close(program);
    }
    const std::string settings = savedSettings();
    EXPECT_NE(settings.find("Mode=ear"), std::string::npos) << settings;

    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    EXPECT_EQ(text(state, "selection-status"), "2 different notes, E2 to A2");
    click(program, "start");
    state = program.waitForState(showsHint, 5s);
    ASSERT_EQ(text(state, "hint"), earHint) << state.dump();
    EXPECT_FALSE(visible(state, "note-letter")) << "by ear the target is not shown";

    click(program, "pause");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "resume"); }, 5s);
    ASSERT_TRUE(visible(state, "resume")) << state.dump();
    click(program, "resume");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "pause"); }, 5s);
    ASSERT_TRUE(visible(state, "pause")) << state.dump();
    click(program, "repeat");
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    close(program);
}

} // namespace
