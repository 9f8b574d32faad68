#include "AppSession.h"

#include <cmath>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using namespace std::chrono_literals;
using e2e::focusedId;
using e2e::showing;
using e2e::text;

// "+3 cents", "\u22124 cents" or "0 cents" as a number.
int centsOf(const std::string& shown)
{
    const std::string minus = "\u2212";
    if (shown.rfind(minus, 0) == 0) {
        return -std::stoi(shown.substr(minus.size()));
    }
    return std::stoi(shown.substr(shown.rfind('+', 0) == 0 ? 1 : 0));
}

// The tuner in the real window, reached and set by the keyboard, hearing rendered guitar
// plucked into the app's input through the private JACK server.
class Tuner : public e2e::AppSession {
protected:
    Tuner() : AppSession("tuner") {}
};

TEST_F(Tuner, APluckedStringShowsItsNoteAndCentsAndTheReferenceIsKept)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
        << "the app has no JACK input";
    click(program, "tuner");
    auto state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/tuner.rml"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/tuner.rml")) << state.dump();
    EXPECT_EQ(text(state, "tuner-status"), "Play a string and let it ring");
    screenshot("waiting");

    ASSERT_NO_FATAL_FAILURE(pluck(45));
    // The rendered A2 starts some 15 cents sharp and settles a few cents sharp of 110 Hz.
    state = program.waitForState(
        [](const nlohmann::json& s) {
            return text(s, "tuner-note") == "A2" && !text(s, "tuner-cents").empty() &&
                   std::abs(centsOf(text(s, "tuner-cents"))) <= 6;
        },
        5s);
    ASSERT_EQ(text(state, "tuner-note"), "A2") << state.dump();
    EXPECT_LE(std::abs(centsOf(text(state, "tuner-cents"))), 6) << text(state, "tuner-cents");
    // The frequency agrees with the cents: the reading glides a few cents either way while the
    // fundamental rings in.
    const std::string frequency = text(state, "tuner-frequency");
    ASSERT_TRUE(std::regex_match(frequency, std::regex("1[01][0-9]\\.[0-9] Hz"))) << frequency;
    EXPECT_NEAR(1200.0 * std::log2(std::stod(frequency) / 110.0), 0.0, 6.5) << frequency;
    EXPECT_EQ(text(state, "tuner-string"), "Nearest string: 5 \u00b7 A2");
    screenshot("ringing");

    // From the back button, the keyboard lowers the reference by one hertz, which is saved.
    ASSERT_TRUE(e2e::pressKey(window, "Tab"));
    state =
        program.waitForState([](const nlohmann::json& s) { return focusedId(s) == "reference-down"; }, 5s);
    ASSERT_EQ(focusedId(state), "reference-down") << state.dump();
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "reference") == "A4 = 439 Hz"; }, 5s);
    EXPECT_EQ(text(state, "reference"), "A4 = 439 Hz") << state.dump();
    EXPECT_NE(savedSettings().find("[Tuner]\nReferenceA4=439\n"), std::string::npos) << savedSettings();
    screenshot("reference");

    ASSERT_TRUE(e2e::pressKey(window, "Escape"));
    state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, 5s);
    EXPECT_TRUE(showing(state, "ui/start.rml")) << state.dump();
    close(program);
}

} // namespace
