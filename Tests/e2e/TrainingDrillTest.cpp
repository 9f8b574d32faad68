#include "ProgramRun.h"
#include "X11Display.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartTimeout = 30s;
constexpr auto kJudgeTimeout = 15s;
constexpr int kE2 = 40;
constexpr int kA2 = 45;
// Held 1.5 s, then released: TimGM6mb's guitars are silent 0.4 s after the release.
constexpr double kPluckSeconds = 2.0;

using e2e::centreOf;
using e2e::showing;
using e2e::targetNote;
using e2e::text;
using e2e::visible;

fs::path outputFolder()
{
    return e2e::testOutputFolder("training-drill");
}

// A private JACK server, Fretquill started from a copy of its folder on that server with a
// three-note session over the two open low strings, and a JACK client playing rendered
// guitar notes into the app's input.
class TrainingDrill : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
        }
        ASSERT_TRUE(server.running()) << server.log();
        ASSERT_TRUE(display.open());
        folder = e2e::copyProgramFolder("e2e-training");
        std::ofstream(folder / "detection.ini") << "[Session]\nNotesPerSession = 3\n";

        // Fretboard mode without reference notes, on the open A and low E strings.
        fs::create_directories(configHome / "Fretquill");
        std::ofstream(configHome / "Fretquill" / "settings.ini") << "[Audio]\n"
                                                                    "NoteDetection=" +
                                                                        noteDetection +
                                                                        "\n"
                                                                        "[Training]\n"
                                                                        "Mode=fretboard\n"
                                                                        "PlayReferenceNote=false\n"
                                                                        "Selection/Strings=000011\n"
                                                                        "Selection/FretFrom=0\n"
                                                                        "Selection/FretTo=0\n";
    }

    void TearDown() override
    {
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::map<std::string, std::string> environment() const
    {
        return e2e::programEnvironment(configHome.path(), server.environment());
    }

    // Waits for the start page and the window, connects the guitar and goes to the training page.
    void openTrainingPage(e2e::ProgramRun& program)
    {
        const auto state = program.waitForState(
            [](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, kStartTimeout);
        ASSERT_TRUE(showing(state, "ui/start.rml")) << state.dump();
        window = display.waitForWindow(program.pid(), 5s);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
            << "the app has no JACK input";
        click(program, "start-training");
        const auto training =
            program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
        ASSERT_TRUE(showing(training, "ui/training.rml")) << training.dump();
    }

    void close(e2e::ProgramRun& program)
    {
        display.sendDeleteWindow(window);
        EXPECT_EQ(program.waitForExit(10s), 0);
    }

    void click(e2e::ProgramRun& program, const std::string& id)
    {
        const auto state = program.waitForState([&](const nlohmann::json& s) { return visible(s, id); }, 5s);
        ASSERT_TRUE(visible(state, id)) << id << ": " << state.dump();
        const auto [x, y] = centreOf(state, id);
        ASSERT_TRUE(e2e::clickAt(window, x, y));
    }

    void screenshot(const std::string& name)
    {
        // The state file follows a paint; give the X server's copy of the window a moment too.
        std::this_thread::sleep_for(500ms);
        const fs::path file = outputFolder() / (name + ".png");
        const std::string command = "import -window " + std::to_string(window) + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Each pluck is released after 1.5 s and its buffer ends in silence once the release has
    // died away; the next one starts only then, so no pluck smears into the one after it.
    void pluck(int midiNote)
    {
        ASSERT_TRUE(guitar.waitUntilPlayed(10s)) << "the previous pluck is still playing";
        guitar.play(renderer.note(midiNote, kPluckSeconds, 0.05));
    }

    // The standard detector's screenshots keep their plain names.
    std::string shotName(const std::string& name) const
    {
        return noteDetection == "standard" ? name : noteDetection + "-" + name;
    }

    // The detector the drill listens with, as settings.ini names it.
    std::string noteDetection = "standard";
    test::JackServer server;
    e2e::X11Display display;
    unsigned long window = 0;
    test::TempDir configHome{"e2e-training-config"};
    fs::path folder;
    test::JackClient guitar{"guitar"};
    test::RenderedGuitar renderer{44100.0};
};

// The same drill with each detector the user can choose.
class TrainingDrillWith : public TrainingDrill, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        noteDetection = GetParam();
        TrainingDrill::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Detectors, TrainingDrillWith, ::testing::Values("standard", "fast"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(TrainingDrillWith, PluckedNotesRunADrillFromSetupToResults)
{
    e2e::ProgramRun program(folder, environment());
    ASSERT_NO_FATAL_FAILURE(openTrainingPage(program));
    auto state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    EXPECT_EQ(text(state, "selection-status"), "2 different notes, E2 to A2");
    screenshot(shotName("setup"));

    click(program, "start");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    screenshot(shotName("round"));

    // A wrong note first: the other open string.
    const int first = targetNote(state);
    const int wrong = first == kE2 ? kA2 : kE2;
    ASSERT_NO_FATAL_FAILURE(pluck(wrong));
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "feedback-text").rfind("Heard ", 0) == 0; },
        kJudgeTimeout);
    EXPECT_EQ(text(state, "feedback-text"), wrong == kE2 ? "Heard E2" : "Heard A2") << state.dump();
    EXPECT_EQ(text(state, "feedback-detail"), "try again");
    // Under the target, the note heard (with its cents, when the detector measured them).
    EXPECT_EQ(text(state, "why-not-taken").rfind(wrong == kE2 ? "heard E2" : "heard A2", 0), 0u)
        << text(state, "why-not-taken");
    EXPECT_TRUE(visible(state, "note-letter"));
    screenshot(shotName("why-not-taken"));
    ASSERT_EQ(text(state, "round-label"), "Round 1 / 3") << state.dump();

    // Then the right note of every round, read from the page each time.
    state = e2e::answerEveryRound(program, state, 3, [this](int note) { pluck(note); });
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();

    EXPECT_EQ(text(state, "result-title"), "2/3 notes found");
    EXPECT_EQ(text(state, "result-accuracy"), "67%");
    EXPECT_EQ(text(state, "result-first-try"), "2 of 3 first try");
    screenshot(shotName("results"));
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
    std::ifstream saved(configHome / "Fretquill" / "settings.ini");
    const std::string settings{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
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
    state = program.waitForState([](const nlohmann::json& s) { return !visible(s, "resume"); }, 5s);
    ASSERT_FALSE(visible(state, "resume")) << state.dump();
    click(program, "repeat");
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    close(program);
}

} // namespace
