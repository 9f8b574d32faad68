#include "core/AppCore.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "theory/Notes.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace core;
using namespace theory;
using namespace training;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// MIDI note numbers of the two lowest open strings in standard tuning, five semitones apart.
constexpr int kE2 = 40;
constexpr int kA2 = 45;

// AppCore on a private JACK server, a second JACK client wired into the app's first input
// as the guitar, and a main loop of 50 ms ticks driven by the test. Its files are in a folder of
// its own; the reference notes come from TimGM6mb.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.log();
        places.programFolder = root / "program";
        places.soundFont.currentFolder = root.path();
        places.soundFont.programFolder = places.programFolder;
        places.soundFont.sourceRoot = root.path();
        places.soundFont.systemSoundFont = test::generalMidiSoundFont();
        fs::create_directories(places.programFolder);
        std::ofstream(places.programFolder / "detection.ini") << "[Session]\nNotesPerSession = 2\n";
        core = std::make_unique<AppCore>(places);
        ASSERT_TRUE(core->audioEngine().isStreamOpen()) << core->audioEngine().lastError;
        ASSERT_TRUE(guitar.connectOutputTo("^" + core->audioEngine().jackClientName() + ":in_0$"));

        TrainingEngine& engine = core->trainingEngine();
        engine.stepped = [this](const training::DrillStep& step) {
            if (step.verdict == training::DrillStep::Verdict::Wrong) {
                events.push_back("wrong " + theory::midiNoteName(step.heard->midi));
            } else if (step.verdict == training::DrillStep::Verdict::Correct) {
                events.push_back("correct");
            }
            if (step.finished) {
                events.push_back("finished " + std::to_string(step.score.firstTryCorrect) + "/" +
                                 std::to_string(step.score.answered));
            }
        };
    }

    // The core goes first, before the guitar's client and the server.
    void TearDown() override { core.reset(); }

    // Ticks like the main loop until done() or the timeout; tracks the loudest meter reading.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
            core->trainingEngine().tick();
            for (const float peak : core->trainingEngine().latestPeaks(6)) {
                loudestPeak = std::max(loudestPeak, peak);
            }
        }
        return true;
    }

    bool pluckAndWaitFor(int midiNote, const std::string& event)
    {
        // The previous pluck rings out while the loop keeps ticking, as the app would.
        runUntil([&] { return !guitar.playing(); }, 10s);
        // Only events from this pluck on count, so an earlier "correct" cannot satisfy a later
        // wait: with two events logged, the search starts at index 2. An index is kept because
        // push_back may invalidate iterators.
        const auto before = events.size();
        guitar.play(renderer.note(midiNote, 1.5, 0.3));
        return runUntil(
            [&] {
                return std::find(events.begin() + static_cast<long>(before), events.end(), event) !=
                       events.end();
            },
            10s);
    }

    test::JackServer server;
    test::TempDir root{"end-to-end"};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (root / "config").string()};
    test::ScopedEnv data{"XDG_DATA_HOME", (root / "data").string()};
    AppCore::Places places;
    std::unique_ptr<AppCore> core;
    test::JackClient guitar{"guitar"};
    test::RenderedGuitar renderer{44100.0};
    std::vector<std::string> events;
    float loudestPeak = 0.0f;
};

// Two targets (E2, A2) on the open low strings, in a drill as long as detection.ini says.
TrainingConfig twoOpenStrings(const AppCore& core)
{
    TrainingConfig config;
    config.notesPerSession = core.notesPerSession();
    config.selection.strings = {false, false, false, false, true, true};
    config.selection.fretFrom = 0;
    config.selection.fretTo = 0;
    config.playReferenceNote = true;
    return config;
}

} // namespace

TEST_F(EndToEnd, PluckedNotesAreJudgedThroughEveryThreadOfTheProgram)
{
    TrainingEngine& engine = core->trainingEngine();
    engine.start(twoOpenStrings(*core));
    ASSERT_TRUE(engine.running());
    EXPECT_TRUE(engine.referenceSounding());
    const int first = engine.targetNote();
    const int other = first == kE2 ? kA2 : kE2;

    ASSERT_TRUE(pluckAndWaitFor(other, "wrong " + midiNoteName(other))) << ::testing::PrintToString(events);
    ASSERT_TRUE(pluckAndWaitFor(first, "correct")) << ::testing::PrintToString(events);
    EXPECT_EQ(engine.targetNote(), other) << "the second target is the other note";
    ASSERT_TRUE(pluckAndWaitFor(other, "finished 1/2")) << ::testing::PrintToString(events);

    EXPECT_FALSE(engine.running());
    EXPECT_EQ(engine.answered(), 2);
    EXPECT_GT(engine.responseSecondsTotal(), 0.0);
    EXPECT_GT(loudestPeak, 0.05f) << "the level meter follows the guitar";
}

TEST_F(EndToEnd, TheServerDyingMidSessionNeitherHangsNorCrashesTheApp)
{
    TrainingEngine& engine = core->trainingEngine();
    engine.start(twoOpenStrings(*core));
    server.kill();
    EXPECT_TRUE(runUntil([&] { return !core->audioEngine().isStreamOpen(); }, 10s));
    EXPECT_FALSE(core->audioEngine().lastError.empty());
    // The session simply waits for notes that no longer come.
    EXPECT_TRUE(engine.running());
    engine.stop();
    const auto started = std::chrono::steady_clock::now();
    core.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s)
        << "shutting down must not wait on the dead server";
}
