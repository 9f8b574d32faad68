#include "AppSession.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using e2e::focusedId;
using e2e::showing;
using e2e::text;
using e2e::visible;

// The input check in the real window, from the audio settings page: the low E plucked into the
// app's input through the private JACK server, the other strings skipped by the keyboard.
class InputCheck : public e2e::AppSession {
protected:
    InputCheck() : AppSession("input-check") {}
};

TEST_F(InputCheck, APluckedStringIsNamedAndTheSkippedRestEndInAVerdictAndAReport)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
        << "the app has no JACK input";
    click(program, "audio-settings");
    click(program, "self-test");
    auto state =
        program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/self_test.rml"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/self_test.rml")) << state.dump();
    EXPECT_EQ(text(state, "self-test-prompt"), "Play string 6 open (E2)");

    ASSERT_NO_FATAL_FAILURE(pluck(40));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "self-test-progress") == "String 2 of 12"; }, 5s);
    ASSERT_EQ(text(state, "self-test-last").rfind("Heard E2, ", 0), 0u) << state.dump();
    screenshot("second-string");
    // The rest is skipped once the pluck has rung out, so the input's own floor is measured too.
    ASSERT_TRUE(guitar.waitUntilPlayed(10s));

    state = program.waitForState([](const nlohmann::json& s) { return focusedId(s) == "skip"; }, 5s);
    ASSERT_EQ(focusedId(state), "skip") << state.dump();
    for (int turn = 2; turn <= 12; ++turn) {
        ASSERT_TRUE(e2e::pressKey(window, "space"));
        const std::string next = "String " + std::to_string(turn + 1) + " of 12";
        state = program.waitForState(
            [&](const nlohmann::json& s) {
                return turn == 12 ? visible(s, "self-test-verdict") : text(s, "self-test-progress") == next;
            },
            5s);
    }
    ASSERT_TRUE(visible(state, "self-test-verdict")) << state.dump();
    EXPECT_EQ(text(state, "self-test-verdict").rfind("Works: median ", 0), 0u)
        << text(state, "self-test-verdict");
    EXPECT_EQ(text(state, "self-test-report").rfind("Report saved as ", 0), 0u)
        << text(state, "self-test-report");
    screenshot("verdict");
    close(program);
}

} // namespace
