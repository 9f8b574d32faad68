#include "AppSession.h"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::showing;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

constexpr auto kJudgeTimeout = 15s;
constexpr auto kPageTimeout = 10s;
const std::string kMajorDegrees = "101011010101";

// The note picker opened from the training page, and the fretboard reference page, driven with
// the mouse and the keyboard in the real window.
class NotePicker : public e2e::AppSession {
protected:
    NotePicker() : AppSession("note-picker") {}

    nlohmann::json waitForText(e2e::ProgramRun& program, const std::string& id, const std::string& wanted)
    {
        const auto state = program.waitForState(
            [&](const nlohmann::json& s) { return text(s, id) == wanted; }, kPageTimeout);
        EXPECT_EQ(text(state, id), wanted)
            << id << " on " << nlohmann::json(e2e::shownDocuments(state)).dump();
        return state;
    }

    // Focuses a select box through its label (a click on the box itself opens its popup) and
    // types the first letters of an option, which chooses it; waits for the new subtitle. The
    // label is a thin strip right above the box, and the boxes the page reported may be those of
    // the dialog's short slide-in: the click goes near the label's top, after the slide.
    void typeInto(e2e::ProgramRun& program, const std::string& label, const std::string& keys,
                  const std::string& wanted)
    {
        const auto state =
            program.waitForState([&](const nlohmann::json& s) { return visible(s, label); }, 5s);
        ASSERT_TRUE(visible(state, label)) << label;
        std::this_thread::sleep_for(300ms);
        const auto& box = state["elements"][label];
        ASSERT_TRUE(e2e::clickAt(window, box[0].get<int>() + box[2].get<int>() / 2, box[1].get<int>() + 4));
        ASSERT_TRUE(e2e::pressKey(window, keys));
        waitForText(program, "subtitle", wanted);
    }
};

// Root A, the minor pentatonic, strings 5 and 6, frets 5 to 8: the training page shows it, a
// drill asks only its notes, and it is still there after a restart. Cancel changes nothing.
TEST_F(NotePicker, AChoiceReachesTheTrainingPageTheDrillAndTheNextRun)
{
    writeSettings("[Training]\nMode=fretboard\nPlayReferenceNote=false\nSelection/Scale=major\n"
                  "Selection/Root=0\nSelection/Degrees=" +
                  kMajorDegrees + "\nSelection/Preset=all\n");
    const std::string title = "A Minor pentatonic";
    const std::string details = "Strings 5 \u00B7 A, 6 \u00B7 E \u00B7 Frets 5\u20138";
    {
        e2e::ProgramRun program(folder, environment());
        ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
        waitForText(program, "selection-title", "C Major (Ionian)");

        click(program, "choose-notes");
        waitForText(program, "subtitle", "C Major (Ionian) \u00B7 Standard tuning");
        click(program, "chip-4");
        waitForText(program, "note-names", "C D F G A B");
        click(program, "cancel");
        auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
        EXPECT_EQ(text(state, "selection-title"), "C Major (Ionian)") << "Cancel keeps the selection";

        click(program, "choose-notes");
        waitForText(program, "note-names", "C D E F G A B");
        ASSERT_NO_FATAL_FAILURE(
            typeInto(program, "root-label", "a", "A Major (Ionian) \u00B7 Standard tuning"));
        ASSERT_NO_FATAL_FAILURE(
            typeInto(program, "pattern-label", "m i n", "A Minor pentatonic \u00B7 Standard tuning"));
        for (const char* string : {"str-0", "str-1", "str-2", "str-3"}) {
            click(program, string);
        }
        waitForText(program, "summary", "Strings 5 \u00B7 A, 6 \u00B7 E \u00B7 Frets 0\u201312");
        click(program, "fretno-5");
        waitForText(program, "summary", "Strings 5 \u00B7 A, 6 \u00B7 E \u00B7 Fret 5");
        click(program, "fretno-8", true);
        waitForText(program, "summary", details);
        screenshot("picker");

        click(program, "ok");
        state = waitForText(program, "selection-title", title);
        EXPECT_EQ(text(state, "selection-details"), details);
        EXPECT_EQ(text(state, "selection-status"), "4 different notes, A2 to E3");
        screenshot("training-with-choice");

        // Every target of the drill is one of A2, C3 (low E string), D3, E3 (A string).
        const std::set<int> chosen = {45, 48, 50, 52};
        click(program, "start");
        state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
        for (int round = 1; round <= 3; ++round) {
            ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
            const int target = targetNote(state);
            EXPECT_TRUE(chosen.count(target) == 1) << "round " << round << " asked " << target;
            ASSERT_NO_FATAL_FAILURE(pluck(target));
            const std::string next = "Round " + std::to_string(round + 1) + " / 3";
            const auto judged = [&](const nlohmann::json& s) {
                return round < 3 ? text(s, "round-label") == next : visible(s, "result-accuracy");
            };
            state = program.waitForState(judged, kJudgeTimeout);
            ASSERT_TRUE(judged(state)) << "round " << round << ": " << state.dump();
        }
        close(program);
    }
    EXPECT_NE(savedSettings().find("Selection/Scale=minor-pentatonic"), std::string::npos) << savedSettings();

    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    const auto state = waitForText(program, "selection-title", title);
    EXPECT_EQ(text(state, "selection-details"), details);
    close(program);
}

// The reference page saves its root at once; the next run shows it. The wheel scrolls the frets
// to the end and straight back.
TEST_F(NotePicker, TheReferenceKeepsItsRootAcrossARestart)
{
    writeSettings("[Reference]\nSelection/Scale=major\nSelection/Root=0\nSelection/Degrees=" + kMajorDegrees +
                  "\nSelection/Preset=all\n");
    {
        e2e::ProgramRun program(folder, environment());
        ASSERT_NO_FATAL_FAILURE(openStartPage(program));
        click(program, "reference");
        auto state = waitForText(program, "subtitle", "C Major (Ionian) \u00B7 Standard tuning");
        ASSERT_TRUE(showing(state, "ui/fretboard_reference.rml")) << state.dump();
        ASSERT_NO_FATAL_FAILURE(
            typeInto(program, "root-label", "g", "G Major (Ionian) \u00B7 Standard tuning"));
        state = program.state();
        EXPECT_EQ(text(state, "marker-5-3"), "I") << "G on the low E string";
        screenshot("reference");

        // Far past the last fret, then one notch back: the frets move at once.
        const auto [x, y] = e2e::centreOf(state, "fb-scroll");
        const auto& scroll = state["elements"]["fb-scroll"];
        const int scrollRight = scroll[0].get<int>() + scroll[2].get<int>();
        const auto lastFretLeft = [](const nlohmann::json& s) {
            return s["elements"]["fretno-24"][0].get<int>();
        };
        ASSERT_TRUE(e2e::wheelAt(window, x, y, 40, true));
        state = program.waitForState(
            [&](const nlohmann::json& s) {
                return visible(s, "fretno-24") && lastFretLeft(s) + 52 <= scrollRight + 2;
            },
            5s);
        ASSERT_TRUE(visible(state, "fretno-24")) << state.dump();
        std::this_thread::sleep_for(500ms);
        const int atEnd = lastFretLeft(program.state());
        ASSERT_TRUE(e2e::wheelAt(window, x, y, 1, false));
        state = program.waitForState([&](const nlohmann::json& s) { return lastFretLeft(s) > atEnd; }, 5s);
        EXPECT_GT(lastFretLeft(state), atEnd) << "one notch back moved nothing";

        click(program, "back");
        state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, 5s);
        ASSERT_TRUE(showing(state, "ui/start.rml"));
        close(program);
    }
    EXPECT_NE(savedSettings().find("[Reference]"), std::string::npos) << savedSettings();

    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    click(program, "reference");
    waitForText(program, "subtitle", "G Major (Ionian) \u00B7 Standard tuning");
    close(program);
}

} // namespace
