#include "AppSession.h"
#include "support/SqliteRows.h"

#include <gtest/gtest.h>
#include <string>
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

} // namespace
