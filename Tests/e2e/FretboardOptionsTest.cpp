#include "AppSession.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using e2e::showing;
using e2e::text;
using e2e::visible;

constexpr auto kPageTimeout = 10s;
const std::string kMajorDegrees = "101011010101";

// The Fretboard section of the audio settings page, chosen with the mouse and the keyboard in
// the real window, and the reference page drawn by it.
class FretboardOptions : public e2e::AppSession {
protected:
    FretboardOptions() : AppSession("fretboard-options") {}

    // Focuses a select box through its label (a click on the box itself opens its popup), or with
    // Tab from the box before it, which scrolls it into view; then types the first letters of an
    // option, which chooses it, and waits until settings.ini has it.
    void choose(e2e::ProgramRun& program, const std::string& label, const std::string& keys,
                const std::string& saved)
    {
        if (label == "Tab") {
            ASSERT_TRUE(e2e::pressKey(window, "Tab"));
        } else {
            const auto state =
                program.waitForState([&](const nlohmann::json& s) { return visible(s, label); }, 5s);
            ASSERT_TRUE(visible(state, label)) << label << ": " << state.dump();
            const auto& box = state["elements"][label];
            ASSERT_TRUE(
                e2e::clickAt(window, box[0].get<int>() + box[2].get<int>() / 2, box[1].get<int>() + 4));
        }
        ASSERT_TRUE(e2e::pressKey(window, keys));
        const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
        while (savedSettings().find(saved) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_NE(savedSettings().find(saved), std::string::npos) << savedSettings();
    }

    static int left(const nlohmann::json& state, const std::string& id)
    {
        return state["elements"][id][0].get<int>();
    }
};

// Drop D, a left-handed neck and flats, chosen on the audio settings page, reach the reference
// page at once: the strings read D on the sixth, E♭ major is spelled with flats, the nut and the
// string labels are on the right with the frets rising to the left, and the wheel still reaches
// the high frets. The choice is saved in settings.ini.
TEST_F(FretboardOptions, DropDLeftHandedAndFlatsReachTheReferencePage)
{
    writeSettings("[Reference]\nSelection/Scale=major\nSelection/Root=3\nSelection/Degrees=" + kMajorDegrees +
                  "\nSelection/Preset=all\nSelection/Labels=notes\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    click(program, "reference");
    auto state = program.waitForState(
        [](const nlohmann::json& s) {
            return text(s, "subtitle") == "D\u266F Major (Ionian) \u00B7 Standard tuning";
        },
        kPageTimeout);
    ASSERT_EQ(text(state, "subtitle"), "D\u266F Major (Ionian) \u00B7 Standard tuning") << "sharps before";
    click(program, "back");

    click(program, "audio-settings");
    ASSERT_TRUE(showing(program.waitForState(
                            [](const nlohmann::json& s) { return visible(s, "tuning-label"); }, kPageTimeout),
                        "ui/audio_settings.rml"));
    ASSERT_NO_FATAL_FAILURE(choose(program, "tuning-label", "d r", "Tuning=drop-d"));
    ASSERT_NO_FATAL_FAILURE(choose(program, "hand-label", "l", "LeftHanded=1"));
    ASSERT_NO_FATAL_FAILURE(choose(program, "Tab", "f", "Accidentals=flats"));
    screenshot("audio-settings-fretboard");
    click(program, "back");

    click(program, "reference");
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "subtitle") == "E\u266D Major (Ionian) \u00B7 Drop D"; },
        kPageTimeout);
    ASSERT_EQ(text(state, "subtitle"), "E\u266D Major (Ionian) \u00B7 Drop D") << state.dump();
    EXPECT_EQ(text(state, "note-names"), "E\u266D F G A\u266D B\u266D C D");
    EXPECT_EQ(text(state, "str-5"), "6D");
    EXPECT_EQ(text(state, "str-0"), "1E");
    EXPECT_EQ(text(state, "marker-5-0"), "D") << "the open low string is D";
    EXPECT_EQ(text(state, "marker-5-1"), "E\u266D");
    EXPECT_EQ(text(state, "marker-4-1"), "B\u266D");

    // Mirrored: the string labels and the nut right of the frets, fret numbers rising to the left.
    EXPECT_GT(left(state, "str-5"), left(state, "fb-scroll"));
    EXPECT_GT(left(state, "fretno-0"), left(state, "fretno-1"));
    EXPECT_GT(left(state, "fretno-1"), left(state, "fretno-5"));
    EXPECT_GT(left(state, "str-5"), left(state, "fretno-0"));
    EXPECT_GT(left(state, "marker-5-0"), left(state, "marker-5-1"));
    screenshot("reference-drop-d-left-handed-flats");

    // The wheel brings the highest frets into the scroller's view, on its left.
    const auto [x, y] = e2e::centreOf(state, "fb-scroll");
    const int scrollLeft = left(state, "fb-scroll");
    ASSERT_TRUE(e2e::wheelAt(window, x, y, 40, true));
    state = program.waitForState(
        [&](const nlohmann::json& s) {
            return visible(s, "fretno-24") && left(s, "fretno-24") >= scrollLeft - 2;
        },
        5s);
    EXPECT_GE(left(state, "fretno-24"), scrollLeft - 2) << state.dump();
    screenshot("reference-left-handed-high-frets");

    // Intervals above the root: E♭ on the low string's first fret is the root, D the major seventh.
    click(program, "labels-intervals");
    state = program.waitForState([](const nlohmann::json& s) { return text(s, "marker-5-1") == "1"; }, 5s);
    EXPECT_EQ(text(state, "marker-5-1"), "1");
    EXPECT_EQ(text(state, "marker-5-0"), "7");
    EXPECT_NE(savedSettings().find("Selection/Labels=intervals"), std::string::npos) << savedSettings();

    // The training page's small fretboard is mirrored too.
    click(program, "back");
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    screenshot("training-left-handed");
    close(program);

    const std::string saved = savedSettings();
    EXPECT_NE(saved.find("[Fretboard]\nAccidentals=flats\nLeftHanded=1\nTuning=drop-d\n"), std::string::npos)
        << saved;
}

// In the smallest window the four label modes still share one row of the side column, one line
// each, and the mirrored neck keeps its labels in view on the right.
TEST_F(FretboardOptions, TheFourLabelModesFitTheSmallestWindow)
{
    writeSettings("[Window]\nWidth=800\nHeight=600\n[Fretboard]\nLeftHanded=1\nTuning=dadgad\n");
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    ASSERT_EQ(display.windowSize(window), (std::pair{800, 600}));
    click(program, "reference");
    const auto state = program.waitForState(
        [](const nlohmann::json& s) { return visible(s, "labels-intervals") && visible(s, "str-5"); },
        kPageTimeout);
    ASSERT_TRUE(visible(state, "labels-intervals")) << state.dump();
    const auto& degrees = state["elements"]["labels-degrees"];
    for (const char* id : {"labels-intervals", "labels-notes", "labels-off"}) {
        const auto& box = state["elements"][id];
        EXPECT_EQ(box[1], degrees[1]) << id << " on the row of Degrees";
        EXPECT_EQ(box[3], degrees[3]) << id << " one line high";
    }
    const auto& off = state["elements"]["labels-off"];
    EXPECT_LE(off[0].get<int>() + off[2].get<int>(), 800);
    EXPECT_EQ(text(state, "str-5"), "6D");
    const auto& label = state["elements"]["str-5"];
    EXPECT_LE(label[0].get<int>() + label[2].get<int>(), 800) << "the string labels stay in the window";
    screenshot("reference-800x600");
    close(program);
}

} // namespace
