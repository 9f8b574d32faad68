#include "detection/fast/RingingNote.h"

#include "Signals.h"

#include <gtest/gtest.h>

using namespace detection;
using namespace signals;

namespace {

// What rang (an A2 string) until an attack at half a second, and what came after it.
class RingingNoteTest : public ::testing::Test {
protected:
    void play(const std::vector<float>& after)
    {
        auto input = joined(stringTone(110.0f, attack, 0.3f), after);
        SampleRingBuffer ring;
        for (std::size_t start = 0; start < input.size(); start += 512) {
            const std::size_t count = std::min<std::size_t>(512, input.size() - start);
            ring.write(input.data() + start, count);
            history.take(ring, count);
        }
        ringing.measure(history, attack, length, 0.0f, pitch, scratch);
    }

    // The spectrum of the stretch just after the attack, as heard.
    StretchSpectrum heardAfter()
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
    const StretchSpectrum spectrum = heardAfter();
    EXPECT_NEAR(ringing.noteOnHarmonic(spectrum), 220.0f, 1.0f);
    EXPECT_NEAR(ringing.aboveNote(110.0f, 110.0f, spectrum), 220.0f, 1.0f);
    // Unless the stretch measured the ringing note itself, the pitch stands.
    EXPECT_EQ(ringing.aboveNote(185.0f, 185.0f, spectrum), 185.0f);
}

TEST_F(RingingNoteTest, TheSameNoteFadingRaisesNothingAndShowsItsChange)
{
    play(stringTone(110.0f, samples(0.2), 0.15f));
    const StretchSpectrum spectrum = heardAfter();
    EXPECT_EQ(ringing.noteOnHarmonic(spectrum), 0.0f);
    EXPECT_NEAR(ringing.change(spectrum), 0.25f, 0.05f);
    EXPECT_TRUE(ringing.rules(110.0f, 110.0f, checks));
    EXPECT_TRUE(ringing.rules(220.0f, 440.0f, checks));
    EXPECT_TRUE(ringing.rules(330.0f, 330.0f, checks));
    EXPECT_FALSE(ringing.rules(185.0f, 185.0f, checks));
}

} // namespace
