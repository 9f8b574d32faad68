/*
 * Runs the input check page from its first prompt to its verdict on synthesised sound. The fixture
 * opens the page through a ViewManager whose factory builds just that view, and play() then feeds
 * plucks to the training engine along with the page's ticks, twelve notes for a full run. Gain and
 * added noise decide which verdict a test expects, and the outcome is read from the page's text,
 * the view's results and the saved report. Fixture and view share one engine, so a test can also
 * see whether it is still listening.
 */
#include "ui/pages/SelfTestView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "audio/LockedSynth.h"
#include "dom/ElementDocument.h"
#include "settings/AppSettings.h"
#include "support/RenderedGuitar.h"
#include "support/TempDir.h"
#include "training/TrainingEngine.h"
#include "ui/framework/ViewManager.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>

using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using ui::ViewId;

namespace {

constexpr double kRate_Hz = 44100.0;
constexpr const char* kPage = "ui/self_test.rml";

// The input check over a real training engine and the real document; the test plays the audio
// callback (engine.capture) and the page's ticks, and the report goes to a folder of its own.
class SelfTestViewTest : public testing::Test {
protected:
    SelfTestViewTest()
    {
        manager.setContext(&harness.context);
        manager.navigate(ViewId::SelfTest, {});
        manager.processPending();
    }
    // The body runs while the members are still alive, so the page is shut down before the engine,
    // settings and navigator it was given are destroyed.
    ~SelfTestViewTest() override { manager.shutdown(); }

    void play(const std::vector<float>& samples) { test::playInTicks(engine, manager, samples, kRate_Hz); }

    // Plays each string the page asks for (open, then at the 12th fret), at a level, over white
    // noise of the given amplitude.
    void playEveryString(float gain, float noise = 0.0f)
    {
        // The fixed seed gives the same noise on each call, which keeps the verdict repeatable.
        unsigned state = 7;
        const theory::Tuning tuning = theory::standardTuning();
        for (int turn = 0; turn < 12; ++turn) {
            // Index 5 is the string the page calls 6, so turn 0 plays index 5 open and turn 7
            // plays index 4 at fret 12. The order must follow the page's prompts.
            const int note = tuning.positionNote(5 - turn % 6, turn < 6 ? 0 : 12);
            std::vector<float> pluck = guitar.note(note, 1.0, 0.2);
            for (float& sample : pluck) {
                // With a 32-bit unsigned the product simply wraps. Dropping the low 8 bits leaves
                // 0 to 16777215, which a float holds exactly, and the next line maps that to -1 up
                // to just below 1 before scaling it by the noise amplitude.
                state = state * 1664525u + 1013904223u;
                sample = sample * gain + noise * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
            }
            play(pluck);
        }
    }

    std::string shown(const std::string& id) { return harness.pageText(kPage, id); }
    // The cast holds because the factory builds no other kind of page.
    ui::SelfTestView& view() { return *static_cast<ui::SelfTestView*>(manager.currentPage()); }

    test::TempDir reports{"self-test"};
    settings::AppSettings stored;
    audio::LockedSynth synth;
    training::TrainingEngine engine{synth, kRate_Hz, detection::DetectionConfig{}};
    test::RenderedGuitar guitar{kRate_Hz, test::RenderedGuitar::kCleanGuitar};
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id != ViewId::SelfTest)
                                    return nullptr;
                                return std::make_unique<ui::SelfTestView>(
                                    navigator, ui::TunerParts{stored, &engine, [] { return true; }},
                                    reports.path());
                            }};
};

TEST_F(SelfTestViewTest, EveryStringPlayedGivesAWorkingVerdictAndASavedReport)
{
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(shown("self-test-prompt"), "Play string 6 open (E2)");
    EXPECT_EQ(shown("self-test-progress"), "String 1 of 12");

    playEveryString(1.0f);
    ASSERT_EQ(view().step(), ui::SelfTestView::Step::Done) << view().results().size() << " strings heard";
    for (const auto& result : view().results()) {
        EXPECT_EQ(result.octave, ui::SelfTestView::Octave::Right)
            << result.expected << " heard as " << result.heard;
        EXPECT_GT(result.latency_ms, 0.0);
        EXPECT_LT(result.latency_ms, 300.0);
    }
    EXPECT_THAT(shown("self-test-verdict"), StartsWith("Works: median "));
    const std::string saved = shown("self-test-report");
    ASSERT_THAT(saved, StartsWith("Report saved as " + reports.path().string()));
    // The page shows the path after a fixed prefix, so cutting the prefix off leaves the file name
    // to open.
    std::ifstream in(saved.substr(std::string("Report saved as ").size()));
    const std::string report{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_THAT(report, HasSubstr("E2     E2"));
    EXPECT_THAT(report, HasSubstr("Works: median "));
    EXPECT_FALSE(engine.listening());
}

TEST_F(SelfTestViewTest, AQuietInputIsToldHowMuchToRaiseTheGain)
{
    // A gain of 0.02 is about 34 dB below the level that passes in the test above.
    playEveryString(0.02f);
    ASSERT_EQ(view().step(), ui::SelfTestView::Step::Done) << view().results().size() << " strings heard";
    EXPECT_THAT(shown("self-test-verdict"), StartsWith("Input level low: raise the gain by about "));
}

TEST_F(SelfTestViewTest, ANoisyInputIsToldSo)
{
    playEveryString(1.0f, 0.03f);
    ASSERT_EQ(view().step(), ui::SelfTestView::Step::Done) << view().results().size() << " strings heard";
    EXPECT_EQ(shown("self-test-verdict"), "Noise floor high");
}

TEST_F(SelfTestViewTest, StringsSkippedByTheKeyboardAreNotHeard)
{
    for (int turn = 0; turn < 12; ++turn) {
        // The button is looked up again for each of the twelve turns, so no element pointer is
        // kept across a click.
        dom::Element* skip = manager.currentPage()->document()->GetElementById("skip");
        ASSERT_NE(skip, nullptr);
        skip->Click();
    }
    EXPECT_EQ(shown("self-test-verdict"), "Nothing was heard: check the input channel and the gain");
    // Restarting must both return to the first prompt and set the engine listening again.
    manager.currentPage()->document()->GetElementById("again")->Click();
    EXPECT_EQ(shown("self-test-prompt"), "Play string 6 open (E2)");
    EXPECT_TRUE(engine.listening());
}

} // namespace
