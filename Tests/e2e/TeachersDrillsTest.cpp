#include "AppSession.h"
#include "support/SqliteRows.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::focusedId;
using e2e::showing;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

// An "every place" drill in the real window: the note A on the three low strings up to fret 7,
// chosen by the keyboard, plucked into the app's input, then its results, its rows in the history
// and its filter on the progress page.
class EveryPlaceDrill : public e2e::AppSession {
protected:
    EveryPlaceDrill() : AppSession("every-place") {}

    void SetUp() override
    {
        AppSession::SetUp();
        writeSettings("[Window]\nWidth=800\nHeight=600\n[Training]\nMode=fretboard\nPlayReferenceNote=false\n"
                      "Selection/Root=9\nSelection/Degrees=100000000000\nSelection/Strings=000111\n"
                      "Selection/FretFrom=0\nSelection/FretTo=7\n");
    }

    std::filesystem::path historyFile() const { return configHome.path() / "Fretquill" / "history.sqlite3"; }
};

TEST_F(EveryPlaceDrill, OneNoteIsFoundOnEachStringInTurnAndEachPlaceIsRecorded)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    // The modes are one stop of the keyboard; the arrow keys go on from the fretboard mode.
    for (const char* key : {"Tab", "Tab", "Right", "Right"}) {
        ASSERT_TRUE(e2e::pressKey(window, key)) << key;
    }
    auto state =
        program.waitForState([](const nlohmann::json& s) { return focusedId(s) == "mode-every-place"; }, 5s);
    ASSERT_EQ(focusedId(state), "mode-every-place") << state.dump();
    screenshot("setup");

    click(program, "start");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    EXPECT_EQ(text(state, "hint"), "Play this note on every string, one string at a time");
    std::vector<std::string> asked;
    const std::vector<std::string> places = {"Round 1 / 3: A2 on String 6 \u00B7 E",
                                             "Round 2 / 3: A2 on String 5 \u00B7 A",
                                             "Round 3 / 3: A3 on String 4 \u00B7 D"};
    // The round as the page shows it when its note is plucked (the state answerEveryRound read).
    state = e2e::answerEveryRound(program, state, 3, [&](int note) {
        const nlohmann::json shown = program.state();
        asked.push_back(text(shown, "round-label") + ": " + text(shown, "note-letter") +
                        text(shown, "note-octave") + " on " + text(shown, "string-label"));
        if (asked.size() == 2) {
            screenshot("second-place");
        }
        pluck(note);
    });
    EXPECT_EQ(asked, places);
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    EXPECT_EQ(text(state, "result-title"), "3/3 notes found");
    EXPECT_EQ(text(state, "result-first-try"), "3 of 3 first try");
    screenshot("results");

    EXPECT_EQ(test::sqliteRows(historyFile(),
                               "SELECT d.mode, t.midi_note, t.string_index, t.first_try FROM "
                               "targets AS t JOIN drills AS d ON d.id = t.drill_id ORDER BY t.id"),
              (std::vector<std::vector<std::string>>{{"every-place", "45", "5", "1"},
                                                     {"every-place", "45", "4", "1"},
                                                     {"every-place", "57", "3", "1"}}));
    EXPECT_NE(savedSettings().find("Mode=every-place\n"), std::string::npos) << savedSettings();

    click(program, "back");
    click(program, "progress");
    state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/progress.rml"); }, 5s);
    click(program, "filter-every-place");
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "summary") == "3 notes found in the last 30 days"; },
        5s);
    EXPECT_EQ(text(state, "summary"), "3 notes found in the last 30 days");
    screenshot("progress");
    close(program);
}

// A degree drill in the real window: its key comes out of the app's output from the SoundFont,
// nothing is judged while it sounds, and the degree (only A here: A2 or A3 sounds) is found in
// either octave.
class DegreesByEarDrill : public e2e::AppSession {
protected:
    DegreesByEarDrill() : AppSession("degrees-by-ear") {}

    void SetUp() override
    {
        AppSession::SetUp();
        writeSettings("[Audio]\nMonitorInput=0\n[Training]\nMode=degrees-by-ear\n"
                      "Selection/Scale=natural-minor\nSelection/Root=9\nSelection/Degrees=100000000000\n"
                      "Selection/Strings=000111\nSelection/FretFrom=0\nSelection/FretTo=7\n");
    }

    // The key and the gap after it take 2.4 s; the degree sounds then.
    static constexpr auto kKeyAndGap = 2400ms;
    test::JackClient ear{"ear"};
};

TEST_F(DegreesByEarDrill, TheKeySoundsThenTheDegreeIsFoundInAnyOctave)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    ASSERT_TRUE(ear.connectInputFrom("^" + server.appClientName() + ":out_0$"))
        << "the app has no JACK output";
    click(program, "start");
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "round"); }, 5s);
    ASSERT_TRUE(visible(state, "round")) << state.dump();
    auto roundBegan = std::chrono::steady_clock::now();
    // Played over the key: no answer, right though it is.
    ASSERT_NO_FATAL_FAILURE(pluck(57));
    ear.record(static_cast<int>(ear.sampleRate() * 2.0));
    ASSERT_TRUE(ear.waitUntilRecorded(10s));
    float loudest = 0.0f;
    for (const float sample : ear.recorded()) {
        loudest = std::max(loudest, std::abs(sample));
    }
    EXPECT_GT(loudest, 0.01f) << "the key is heard";
    state = program.state();
    EXPECT_EQ(text(state, "hint"), "Listen to the key, then play the degree that follows");
    EXPECT_FALSE(visible(state, "note-letter")) << "the degree is heard, not shown";
    screenshot("round");
    std::this_thread::sleep_until(roundBegan + kKeyAndGap + 1s);
    state = program.state();
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    EXPECT_EQ(text(state, "feedback-text"), "");

    // A3, A2, A3: each after its key, each found by its pitch class.
    for (const int note : {57, 45, 57}) {
        std::this_thread::sleep_until(roundBegan + kKeyAndGap + 500ms);
        ASSERT_NO_FATAL_FAILURE(pluck(note));
        const std::string before = text(program.state(), "round-label");
        state = program.waitForState(
            [&](const nlohmann::json& s) {
                return text(s, "round-label") != before || visible(s, "result-accuracy");
            },
            15s);
        ASSERT_TRUE(text(state, "round-label") != before || visible(state, "result-accuracy"))
            << state.dump();
        roundBegan = std::chrono::steady_clock::now();
    }
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "result-accuracy"); }, 5s);
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    EXPECT_EQ(text(state, "result-title"), "3/3 notes found");
    screenshot("results");
    EXPECT_EQ(
        test::sqliteRows(configHome.path() / "Fretquill" / "history.sqlite3",
                         "SELECT d.mode, t.midi_note % 12, t.string_index IS NULL, t.first_try FROM targets "
                         "AS t JOIN drills AS d ON d.id = t.drill_id ORDER BY t.id"),
        (std::vector<std::vector<std::string>>(3, {"degrees-by-ear", "9", "1", "1"})));
    close(program);
}

} // namespace
