/*
 * Opens a tuner page in a view manager, feeds rendered guitar samples to the training engine
 * behind it, and checks the text, classes and saved settings that result. The fixture navigates to
 * the page in its constructor, so each test starts with it open and then plays audio or clicks an
 * element before reading the page back. Page, engine and settings are shared through the fixture's
 * members, while navigation requests made by the page go to a recorder.
 */
#include "ui/pages/TunerView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "audio/LockedSynth.h"
#include "dom/ElementDocument.h"
#include "settings/AppSettings.h"
#include "support/RenderedGuitar.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "theory/Tuning.h"
#include "training/TrainingEngine.h"
#include "ui/framework/ViewManager.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using ui::ViewId;

namespace {

constexpr double kRate_Hz = 44100.0;
constexpr const char* kPage = "ui/tuner.rml";

// "+3 cents", "−4 cents" or "0 cents" as a number.
int centsOf(const std::string& text)
{
    // The sign is U+2212, not the ASCII hyphen that stoi accepts, so it is cut off by its encoded
    // length and the value negated: "−4 cents" leaves "4 cents", stoi stops at the space, and the
    // result is -4. Text with no number, such as the dash shown without a reading, makes stoi
    // throw.
    const std::string minus = "\u2212";
    if (text.rfind(minus, 0) == 0) {
        return -std::stoi(text.substr(minus.size()));
    }
    return std::stoi(text.substr(text[0] == '+' ? 1 : 0));
}

// The tuner page over a real training engine, the real document on the recording renderer. The
// test plays the audio callback itself (engine.capture, in 512-sample blocks between ticks).
class TunerViewTest : public testing::Test {
protected:
    TunerViewTest()
    {
        manager.setContext(&harness.context);
        manager.navigate(ViewId::Tuner, {});
        manager.processPending();
    }
    // Runs before any member is destroyed, so the page is shut down while the engine, settings and
    // harness it uses still exist.
    ~TunerViewTest() override { manager.shutdown(); }

    void play(const std::vector<float>& samples) { test::playInTicks(engine, manager, samples, kRate_Hz); }

    std::string shown(const std::string& id) { return harness.pageText(kPage, id); }

    void press(const std::string& id)
    {
        dom::Element* element = manager.currentPage()->document()->GetElementById(id);
        // A fatal assertion in a helper returns only from the helper; the calling test carries on,
        // marked as failed.
        ASSERT_NE(element, nullptr) << id;
        element->Click();
    }

    std::string settingsFile() const
    {
        // Opened afresh on each call, so the result is what has reached the disk; a missing file
        // gives an empty string.
        std::ifstream in(settings::settingsFilePath());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Declaration order matters from here on: the directory must exist before the variable points
    // to it, the variable must be set before the settings are built, and the manager comes last
    // because its factory uses the members above.
    test::TempDir home{"tuner-view"};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    settings::AppSettings stored;
    // The page gets a callback reading this flag, not a copy, so a test can change it while the
    // page is open.
    bool inputOpen = true;
    audio::LockedSynth synth;
    training::TrainingEngine engine{synth, kRate_Hz, detection::DetectionConfig{}};
    test::RenderedGuitar guitar{kRate_Hz, test::RenderedGuitar::kCleanGuitar};
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id != ViewId::Tuner)
                                    return nullptr;
                                // The manager's own navigator is ignored in favour of the
                                // recording one, so pressing back leaves a request to inspect and
                                // the page stays current.
                                return std::make_unique<ui::TunerView>(
                                    navigator, ui::TunerParts{stored, &engine, [this] { return inputOpen; }});
                            }};
};

TEST_F(TunerViewTest, APluckedStringShowsItsNoteCentsFrequencyAndNearestString)
{
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_TRUE(engine.listening());
    EXPECT_EQ(shown("tuner-status"), "Play a string and let it ring");

    play(guitar.note(45, 0.8));
    EXPECT_EQ(shown("tuner-note"), "A2");
    EXPECT_THAT(shown("tuner-cents"), HasSubstr(" cents"));
    EXPECT_LE(std::abs(centsOf(shown("tuner-cents"))), 5) << shown("tuner-cents");
    // Accepts 110.0 to 111.9 Hz; A2 is 110 Hz.
    EXPECT_THAT(shown("tuner-frequency"), testing::MatchesRegex("11[01]\\.[0-9] Hz"));
    EXPECT_EQ(shown("tuner-string"), "Nearest string: 5 \u00b7 A2");
    EXPECT_TRUE(harness.pageHasClass(kPage, "dial", "hearing"));

    // A second later, silence: the reading goes.
    play(std::vector<float>(static_cast<std::size_t>(1.5 * kRate_Hz), 0.0f));
    EXPECT_EQ(shown("tuner-note"), "\u2013");
    EXPECT_FALSE(harness.pageHasClass(kPage, "dial", "hearing"));
}

// The page reads each audio block on the pass it wakes, without a tick: the note shows within a
// few blocks of the pluck, and the reading is held for a second of blocks after it stops.
TEST_F(TunerViewTest, ThePageReadsEachBlockAsItArrives)
{
    const auto block = [this](const std::vector<float>& samples, std::size_t at) {
        engine.capture(samples.data() + at, 512);
        EXPECT_TRUE(engine.blockWake().take()) << "the block wakes the main loop";
        manager.hearBlocks();
    };
    const std::vector<float> note = guitar.note(45, 0.6, 0.0);
    std::size_t shownAt = 0;
    for (std::size_t at = 0; at + 512 <= note.size() && shownAt == 0; at += 512) {
        block(note, at);
        if (shown("tuner-note") == "A2") {
            // Stores the end of the block, so a note found in the first block gives 512 and zero
            // can only mean never shown.
            shownAt = at + 512;
        }
    }
    ASSERT_GT(shownAt, 0u) << "shown without a tick";
    // The limit is 4410 samples, so the eighth block, ending at 4096, is the last that passes.
    EXPECT_LT(shownAt, static_cast<std::size_t>(0.1 * kRate_Hz)) << "within 100 ms of the pluck";

    const std::vector<float> silence(static_cast<std::size_t>(1.2 * kRate_Hz), 0.0f);
    std::size_t at = 0;
    // Feeds 51 whole blocks, about 0.59 s of silence; the next loop continues from the same
    // position to about 1.2 s, so the two checks fall either side of the one-second hold.
    for (; at + 512 <= static_cast<std::size_t>(0.6 * kRate_Hz); at += 512) {
        block(silence, at);
    }
    EXPECT_EQ(shown("tuner-note"), "A2") << "held a moment after the note";
    for (; at + 512 <= silence.size(); at += 512) {
        block(silence, at);
    }
    EXPECT_EQ(shown("tuner-note"), "\u2013") << "gone after a second";
}

// The same string against a lower reference reads sharp; the reference is kept in settings.ini
// and stops at the ends of its range.
TEST_F(TunerViewTest, TheReferenceA4MovesTheReadingAndIsSaved)
{
    EXPECT_EQ(shown("reference"), "A4 = 440 Hz");
    for (int i = 0; i < 8; ++i) {
        press("reference-down");
    }
    EXPECT_EQ(shown("reference"), "A4 = 432 Hz");
    EXPECT_EQ(stored.tunerA4_Hz, 432);
    // The closing newline makes the match cover the whole value, not just its first digits.
    EXPECT_THAT(settingsFile(), HasSubstr("[Tuner]\nReferenceA4=432\n"));

    // The rendered A3 stays near 220 Hz whatever the reference, while 432 puts A3 at 216 Hz. The
    // gap is under half a semitone, so the name does not change.
    play(guitar.note(57, 0.8));
    EXPECT_EQ(shown("tuner-note"), "A3");
    // 440 against 432 is 31.8 cents sharp; the rendered note's own detuning is a few cents.
    EXPECT_NEAR(centsOf(shown("tuner-cents")), 32, 5) << shown("tuner-cents");

    // Eighteen presses lead from 432 to 450; the other 22 must change nothing.
    for (int i = 0; i < 40; ++i) {
        press("reference-up");
    }
    EXPECT_EQ(shown("reference"), "A4 = 450 Hz");
    EXPECT_THAT(settingsFile(), HasSubstr("ReferenceA4=450\n"));
    EXPECT_THAT(harness.problems(), IsEmpty());
}

TEST_F(TunerViewTest, NotesAreSpelledAsTheSettingsSayAndNearTheTuningsStrings)
{
    stored.fretboard.accidentals = theory::Accidentals::Flats;
    stored.fretboard.tuning = *theory::parseTuning("drop-d");
    manager.navigate(ViewId::Tuner, {});
    manager.processPending();
    // Note 39 is one semitone above D2 (38) and one below the standard low E2 (40), so naming D2
    // shows that the stored tuning is in use.
    play(guitar.note(39, 0.8)); // D#2 / E-flat 2, nearest the dropped D string
    EXPECT_EQ(shown("tuner-note"), "E\u266d2");
    EXPECT_EQ(shown("tuner-string"), "Nearest string: 6 \u00b7 D2");
}

TEST_F(TunerViewTest, WithoutAnInputThePageSaysSoAndLeavingStopsListening)
{
    inputOpen = false;
    manager.tick();
    EXPECT_EQ(shown("tuner-status"), "No audio input: choose one in Audio settings");
    EXPECT_EQ(shown("tuner-note"), "\u2013");

    press("back");
    EXPECT_THAT(navigator.requests, ElementsAre("back"));
    // Called directly, since the recorded request did not close the page; leaving must be allowed
    // and must stop the engine listening.
    EXPECT_TRUE(manager.currentPage()->onLeave());
    EXPECT_FALSE(engine.listening());
}

} // namespace
