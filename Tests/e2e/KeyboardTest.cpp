#include "AppSession.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::focusedDocument;
using e2e::focusedId;
using e2e::showing;
using e2e::text;
using e2e::visible;

constexpr auto kFocusTimeout = 5s;
const std::string kMajorDegrees = "101011010101";
// Every string but the highest.
const std::string kLowFive = "Strings 2 \u00B7 B, 3 \u00B7 G, 4 \u00B7 D, 5 \u00B7 A, 6 \u00B7 E \u00B7 ";

// Every page and the note picker driven by the keyboard alone in the real window.
class Keyboard : public e2e::AppSession {
protected:
    Keyboard() : AppSession("keyboard") {}

    // Presses the key and waits until the focus is on the element with this id; false when it
    // did not get there.
    bool press(e2e::ProgramRun& program, const std::string& key, const std::string& expected)
    {
        EXPECT_TRUE(e2e::pressKey(window, key));
        const auto state = program.waitForState(
            [&](const nlohmann::json& s) { return focusedId(s) == expected; }, kFocusTimeout);
        EXPECT_EQ(focusedId(state), expected)
            << key << " left the focus in '" << focusedDocument(state) << "'";
        return focusedId(state) == expected;
    }

    // Presses the key once per expected id, each time checking where the focus went; stops at the
    // first miss, since every later step would miss too.
    void walk(e2e::ProgramRun& program, const std::string& key, const std::vector<std::string>& expected)
    {
        for (const auto& id : expected) {
            if (!press(program, key, id)) {
                return;
            }
        }
    }

    nlohmann::json waitForText(e2e::ProgramRun& program, const std::string& id, const std::string& wanted)
    {
        const auto state = program.waitForState(
            [&](const nlohmann::json& s) { return text(s, id) == wanted; }, kFocusTimeout);
        EXPECT_EQ(text(state, id), wanted) << id;
        return state;
    }
};

// Tab runs down the page and starts again at the top; Shift+Tab runs back; Enter presses.
TEST_F(Keyboard, TabCyclesTheStartPageBothWaysAndEnterPresses)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    walk(program, "Tab",
         {"practise-due", "progress", "tuner", "audio-settings", "reference", "about", "exit",
          "start-training", "practise-due"});
    walk(program, "shift+Tab", {"start-training", "exit", "about"});
    ASSERT_FALSE(HasFailure());
    screenshot("start-page-focus");

    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    const auto state =
        program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/about.rml"); }, 5s);
    EXPECT_TRUE(showing(state, "ui/about.rml")) << state.dump();
    close(program);
}

// A dialog keeps the focus: the licence text takes it, so the arrow keys scroll it, and Tab never
// falls through to the page underneath.
TEST_F(Keyboard, TheMessageDialogKeepsTheFocusInside)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    click(program, "about");
    click(program, "show-license");
    const auto state =
        program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/message.rml"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/message.rml")) << state.dump();
    walk(program, "Tab", {"message-text", "close", "message-text"});
    walk(program, "shift+Tab", {"close", "message-text"});
    EXPECT_EQ(focusedDocument(program.state()), "ui/message.rml");
    close(program);
}

// The training page's controls in reading order; once Enter has started the drill and hidden the
// setup, Tab goes on among the round's controls instead of nowhere.
TEST_F(Keyboard, TheTrainingPageKeepsTheFocusWhenTheDrillStarts)
{
    writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    // The two modes are one stop; the arrow keys choose between them.
    walk(program, "Tab", {"back", "mode-fretboard"});
    press(program, "Right", "mode-ear");
    press(program, "Left", "mode-fretboard");
    walk(program, "Tab",
         {"play-note", "show-degrees", "restrict-strings", "weak-notes", "choose-notes", "start", "back"});
    walk(program, "shift+Tab", {"start"});
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "round"); }, 5s);
    ASSERT_TRUE(visible(state, "round")) << state.dump();
    walk(program, "Tab", {"back", "pause", "back"});
    walk(program, "shift+Tab", {"pause"});
    ASSERT_FALSE(HasFailure());

    // The pause button stays where it was when it turns into resume.
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "resume"); }, 5s);
    ASSERT_TRUE(visible(state, "resume")) << state.dump();
    EXPECT_EQ(focusedId(state), "pause");
    screenshot("training-round-focus");
    close(program);
}

// Hands stay on the guitar: after Enter has started the drill, Space pauses and resumes whatever
// has the focus (a focused button is not pressed as well), the notes are plucked, Space starts the
// next drill from the results, and Escape leaves.
TEST_F(Keyboard, ADrillRunsOnKeysAndPlucksAlone)
{
    writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\nSelection/Strings=000011\n"
                  "Selection/FretFrom=0\nSelection/FretTo=0\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    EXPECT_TRUE(visible(state, "key-hint"));
    EXPECT_FALSE(visible(state, "key-hint-repeat")) << "nothing to repeat without the reference note";

    const auto paused = [&](bool wanted) {
        const auto s =
            program.waitForState([&](const nlohmann::json& s) { return visible(s, "resume") == wanted; }, 5s);
        EXPECT_EQ(visible(s, "resume"), wanted) << (wanted ? "not paused" : "still paused");
        return s;
    };
    walk(program, "Tab", {"back", "pause"});
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    paused(true);
    screenshot("training-paused-by-space");
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    paused(false);
    press(program, "shift+Tab", "back");
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    state = paused(true);
    EXPECT_TRUE(showing(state, "ui/training.rml")) << "Space on Back pauses, it does not go back";
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    state = paused(false);
    ASSERT_FALSE(HasFailure());

    // After Resume the detector listens afresh, so that a note rung during the pause is no answer;
    // its first frames are its baseline. A player's hand takes longer than that to pluck.
    std::this_thread::sleep_for(300ms);
    state = e2e::answerEveryRound(program, state, 3, [this](int note) { pluck(note); });
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    state = program.waitForState([](const nlohmann::json& s) { return focusedId(s) == "start"; }, 5s);
    EXPECT_EQ(focusedId(state), "start") << "the results leave the focus on Start again";
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "round-label") == "Round 1 / 3"; }, 5s);
    ASSERT_EQ(text(state, "round-label"), "Round 1 / 3") << state.dump();

    ASSERT_TRUE(e2e::pressKey(window, "Escape"));
    state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, 5s);
    EXPECT_TRUE(showing(state, "ui/start.rml")) << state.dump();
    close(program);
}

// The picker's chips, string numbers and fret numbers take the focus in reading order; Space and
// Enter toggle them, Shift+Enter on a fret makes a range. Tab stays inside the dialog.
TEST_F(Keyboard, ThePickerIsOperatedByKeysAndKeepsTheFocusInside)
{
    writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\nSelection/Scale=major\n"
                  "Selection/Root=0\nSelection/Degrees=" +
                  kMajorDegrees + "\nSelection/Preset=all\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    walk(program, "shift+Tab", {"choose-notes"});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    auto state = waitForText(program, "subtitle", "C Major (Ionian) \u00B7 Standard tuning");
    ASSERT_TRUE(showing(state, "ui/note_picker.rml")) << state.dump();

    // OK has the focus when the dialog opens; after it the focus wraps to the first chip.
    walk(program, "Tab", {"chip-0", "chip-1", "chip-2", "chip-3", "chip-4"});
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(focusedDocument(program.state()), "ui/note_picker.rml");
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    waitForText(program, "note-names", "C D F G A B");
    screenshot("picker-chip-focus");
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    waitForText(program, "note-names", "C D E F G A B");

    std::vector<std::string> toStrings;
    for (int chip = 5; chip < 12; ++chip) {
        toStrings.push_back("chip-" + std::to_string(chip));
    }
    toStrings.push_back("str-0");
    walk(program, "Tab", toStrings);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(e2e::pressKey(window, "space"));
    waitForText(program, "summary", kLowFive + "Frets 0\u201312");

    walk(program, "Tab",
         {"str-1", "str-2", "str-3", "str-4", "str-5", "fretno-0", "fretno-1", "fretno-2", "fretno-3"});
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    waitForText(program, "summary", kLowFive + "Fret 3");
    walk(program, "Tab", {"fretno-4", "fretno-5"});
    ASSERT_TRUE(e2e::pressKey(window, "shift+Return"));
    waitForText(program, "summary", kLowFive + "Frets 3\u20135");
    screenshot("picker-fret-focus");

    // Back past the first chip lands on OK, not on the page under the dialog.
    walk(program, "shift+Tab",
         {"fretno-4", "fretno-3", "fretno-2", "fretno-1", "fretno-0", "str-5", "str-4", "str-3", "str-2",
          "str-1", "str-0"});
    for (int chip = 11; chip >= 0; --chip) {
        press(program, "shift+Tab", "chip-" + std::to_string(chip));
    }
    press(program, "shift+Tab", "ok");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(e2e::pressKey(window, "Return"));
    state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/training.rml"); }, 5s);
    EXPECT_EQ(text(state, "selection-details"), kLowFive + "Frets 3\u20135");
    EXPECT_EQ(focusedId(state), "choose-notes") << "the focus goes back where it was";
    close(program);
}

} // namespace
