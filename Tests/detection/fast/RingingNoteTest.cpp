#include "detection/fast/RingingNote.h"

#include "Signals.h"

#include <gtest/gtest.h>

using namespace detection;
using namespace signals;

namespace {

// What rang (an A2 string) until an attack at half a second, and what came after it.
class RingingNoteTest : public ::testing::Test {
protected:
    void play(const std::vector<float>& after) { playWhole(joined(stringTone(110.0f, attack, 0.3f), after)); }

    // named_Hz: the pitch last named, which stands when the input before the attack is not clear.
    void playWhole(const std::vector<float>& input, float named_Hz = 0.0f)
    {
        SampleRingBuffer ring;
        for (std::size_t start = 0; start < input.size(); start += 512) {
            const std::size_t count = std::min<std::size_t>(512, input.size() - start);
            ring.write(input.data() + start, count);
            history.take(ring, count);
        }
        ringing.measure(history, attack, length, named_Hz, pitch, scratch);
    }

    // The spectrum of the stretch just after the attack, as heard.
    MeasuredStretch heardAfter()
    {
        std::vector<float> stretch(length);
        history.copyOut(attack + samples(0.01), stretch);
        pitch.measure(stretch, 0.8f, 1.0f, quiet, nullptr, Colouring::Kept, true, checks);
        return pitch.spectrum(quiet);
    }

    const FastDetectionTuning tuning;
    const std::size_t attack = samples(0.5);
    const std::size_t length = samples(0.045);
    SampleHistory history{samples(2.0)};
    PitchEstimate pitch{tuning, kRate_Hz, 77.0f, 1450.0f, samples(0.1)};
    HarmonicChecks checks{tuning, kRate_Hz, 77.0f, 1450.0f};
    // An onset stage that heard nothing yet: no steady noise.
    FluxOnset quiet{kRate_Hz, tuning};
    RingingNote ringing{tuning, kRate_Hz, 1450.0f};
    std::vector<float> scratch = std::vector<float>(samples(0.1));
};

TEST_F(RingingNoteTest, MeasuresThePitchBeforeTheAttackAndTellsItsNoteAndHarmonics)
{
    play(stringTone(110.0f, samples(0.2), 0.3f));
    EXPECT_TRUE(ringing.measured());
    EXPECT_NEAR(ringing.frequency_Hz(), 110.0f, 0.5f);
    EXPECT_EQ(ringing.length(), length);
    EXPECT_TRUE(ringing.isNote(111.0f));
    EXPECT_FALSE(ringing.isNote(116.5f));
    EXPECT_TRUE(ringing.onHarmonic(330.5f, checks));
    EXPECT_FALSE(ringing.onHarmonic(165.0f, checks));
    EXPECT_TRUE(ringing.harmonicWith(55.0f, checks));
    EXPECT_FALSE(ringing.harmonicWith(185.0f, checks));
    ringing.forget();
    EXPECT_FALSE(ringing.measured());
}

TEST_F(RingingNoteTest, TooEarlyAnAttackTakesTheNamedPitch)
{
    SampleRingBuffer ring;
    const auto start = stringTone(196.0f, 100, 0.3f);
    ring.write(start.data(), start.size());
    history.take(ring, start.size());
    ringing.measure(history, 100, length, 196.0f, pitch, scratch);
    EXPECT_EQ(ringing.frequency_Hz(), 196.0f);
}

TEST_F(RingingNoteTest, StillRingsOnlyWhenTheInputBeforeTheAttackHoldsAFairShare)
{
    play(stringTone(110.0f, samples(0.2), 0.3f));
    const float level = rms(stringTone(110.0f, samples(0.1), 0.3f));
    EXPECT_TRUE(ringing.stillRings(level, history, attack));
    EXPECT_FALSE(ringing.stillRings(20.0f * level, history, attack));
}

TEST_F(RingingNoteTest, TheCombTakesOutTheRingingNoteAndLeavesANewOne)
{
    // A steady ringing note alone: next to nothing is left, nor of its residue.
    play(stringTone(110.0f, samples(0.2), 0.3f));
    std::vector<float> out(length);
    const float residue = ringing.comb(history, attack, attack + samples(0.01), out);
    const float level = rms(stringTone(110.0f, samples(0.1), 0.3f));
    EXPECT_LT(rms(out), 0.01f * level);
    EXPECT_LT(residue, 0.01f * level);
    EXPECT_NEAR(ringing.lastComb().kept, 1.0f, 0.01f);
    EXPECT_LT(ringing.lastComb().gain(220.0f), 0.001f);
    EXPECT_NEAR(ringing.lastComb().gain(165.0f), 4.0f, 0.01f);
}

TEST_F(RingingNoteTest, TheCombLeavesANewNoteScaledByItsGain)
{
    const auto newNote = tone(185.0f, samples(0.2), {0.2f});
    play(mixed(stringTone(110.0f, samples(0.2), 0.3f), newNote));
    std::vector<float> out(length);
    ringing.comb(history, attack, attack + samples(0.01), out);
    const float expected = std::sqrt(ringing.lastComb().gain(185.0f)) * rms(newNote);
    EXPECT_NEAR(rms(out), expected, 0.05f * expected);
}

TEST_F(RingingNoteTest, ANewNoteAnOctaveUpIsFoundFromThePartialsThatRose)
{
    // The A2 fades to half while an A3 comes in on its even partials.
    play(mixed(stringTone(110.0f, samples(0.2), 0.15f), stringTone(220.0f, samples(0.2), 1.0f)));
    const MeasuredStretch spectrum = heardAfter();
    EXPECT_NEAR(ringing.noteOnHarmonic(spectrum), 220.0f, 1.0f);
    EXPECT_NEAR(ringing.aboveNote(110.0f, 110.0f, spectrum), 220.0f, 1.0f);
    // Unless the stretch measured the ringing note itself, the pitch stands.
    EXPECT_EQ(ringing.aboveNote(185.0f, 185.0f, spectrum), 185.0f);
}

TEST_F(RingingNoteTest, TheSameNoteFadingRaisesNothingAndShowsItsChange)
{
    play(stringTone(110.0f, samples(0.2), 0.15f));
    const MeasuredStretch spectrum = heardAfter();
    EXPECT_EQ(ringing.noteOnHarmonic(spectrum), 0.0f);
    EXPECT_NEAR(ringing.change(spectrum), 0.25f, 0.05f);
    EXPECT_TRUE(ringing.rules(110.0f, 110.0f, checks));
    EXPECT_TRUE(ringing.rules(220.0f, 440.0f, checks));
    EXPECT_TRUE(ringing.rules(330.0f, 330.0f, checks));
    EXPECT_FALSE(ringing.rules(185.0f, 185.0f, checks));
}

// The same string plucked again, no louder than it still rang: brighter, and at a phase of its
// own, as a pick meets a string wherever it is in its swing.
std::vector<float> pluckedAgain(std::size_t count)
{
    auto again = tone(110.0f, count + samples(0.003), {0.3f, 0.2f, 0.15f, 0.12f, 0.1f});
    again.erase(again.begin(), again.begin() + static_cast<std::ptrdiff_t>(samples(0.003)));
    return again;
}

TEST_F(RingingNoteTest, ARepluckBreaksTheRingingWaveformWhereAChangeOfColourOrAReleaseDoesNot)
{
    const std::size_t after = samples(0.2);
    // A note as faint as the noise: its waveform matches itself no better across the attack
    // than anywhere else.
    const auto faint = mixed(stringTone(110.0f, attack + after, 0.01f), whiteNoise(attack + after, 0.01f, 5));
    struct Case {
        const char* what;
        std::vector<float> input;
        // How late the attack was found: one that did not rise in level can be found late.
        double late_s;
        bool restarted;
    };
    const Case cases[] = {
        {"plucked again", joined(stringTone(110.0f, attack, 0.3f), pluckedAgain(after)), 0.0, true},
        {"plucked again, its attack found late",
         joined(stringTone(110.0f, attack, 0.3f), pluckedAgain(after)), 0.02, true},
        {"a partial comes in",
         joined(stringTone(110.0f, attack, 0.3f),
                mixed(stringTone(110.0f, after, 0.3f), tone(1500.0f, after, {0.02f}))),
         0.0, false},
        {"damped to the noise", joined(stringTone(110.0f, attack, 0.3f), whiteNoise(after, 0.003f, 4)), 0.0,
         false},
        {"as faint as the noise", faint, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        history = SampleHistory(samples(2.0));
        ringing.forget();
        playWhole(c.input, 110.0f);
        EXPECT_NEAR(ringing.frequency_Hz(), 110.0f, 1.0f);
        EXPECT_EQ(ringing.restarted(history, attack + samples(c.late_s)), c.restarted);
    }
}

TEST_F(RingingNoteTest, ARestartIsToldOnlyOnceTheSamplesAfterTheAttackAreTaken)
{
    const auto input = joined(stringTone(110.0f, attack, 0.3f), pluckedAgain(samples(0.2)));
    playWhole({input.begin(), input.begin() + static_cast<std::ptrdiff_t>(attack + samples(0.01))});
    EXPECT_FALSE(ringing.restarted(history, attack));
    history = SampleHistory(samples(2.0));
    ringing.forget();
    playWhole(input);
    EXPECT_TRUE(ringing.restarted(history, attack));
}

} // namespace
