/*
 * Judges a measured pitch by the power at its partials and at those of related pitches. A stretch
 * goes through the period estimator, whose spectrum is read together with the noise the onset
 * stage has heard. Both stages hold state, so order counts: noise is heard before a pitch is held
 * against it, and an old spectrum is kept before the next stretch replaces it.
 */
#include "detection/fast/HarmonicChecks.h"

#include "Signals.h"

#include <gtest/gtest.h>
#include <span>

using namespace detection;
using namespace signals;

namespace {

class HarmonicChecksTest : public ::testing::Test {
protected:
    // The spectrum of a stretch, as the pitch estimate leaves it.
    MeasuredStretch spectrumOf(const std::vector<float>& stretch)
    {
        period.estimate(stretch);
        return {period, onset, stretch.size()};
    }

    // The onset stage hears a second of steady noise of that RMS first.
    void hearNoise(float level)
    {
        const auto hiss = whiteNoise(samples(1.0), level, 11);
        // Starting one frame in keeps the first frame from reaching before the hiss; a tail
        // shorter than a hop goes unheard.
        for (std::size_t end = onset.frameLength(); end <= hiss.size(); end += onset.hop()) {
            onset.process(
                std::span<const float>(hiss.data() + end - onset.frameLength(), onset.frameLength()));
        }
    }

    const FastDetectionTuning tuning;
    PeriodEstimator period{kRate_Hz, 77.0f, 1450.0f, samples(0.1), 0.9f};
    FluxOnset onset{kRate_Hz, tuning};
    const HarmonicChecks checks{tuning, kRate_Hz, 77.0f, 1450.0f};
};

TEST_F(HarmonicChecksTest, AnOctaveOrTwelfthSlipIsCorrectedFromThePartialsOnlyTheLowerPitchHas)
{
    // 110 measured as 220 has power at 330 and 550, where 220 has no partial, so it is halved. 330
    // measured as 110 has none at 440 and 550, so it is tripled, but only when the twelfth is
    // asked.
    const struct {
        const char* name;
        float tone_Hz;
        float measured_Hz;
        bool twelfthAsked;
        float corrected_Hz;
    } cases[] = {
        {"right as measured", 110.0f, 110.0f, true, 110.0f},
        {"an octave high: its odd partials are there", 110.0f, 220.0f, true, 110.0f},
        {"an octave low: no odd partials", 220.0f, 110.0f, true, 220.0f},
        {"a twelfth low: no 4th and 5th", 330.0f, 110.0f, true, 330.0f},
        {"a twelfth low, not asked", 330.0f, 110.0f, false, 110.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasuredStretch spectrum = spectrumOf(stringTone(c.tone_Hz, samples(0.045), 0.3f));
        EXPECT_NEAR(checks.corrected(c.measured_Hz, spectrum, nullptr, c.twelfthAsked, 1.0f), c.corrected_Hz,
                    0.01f);
    }
}

TEST_F(HarmonicChecksTest, AfterACombTheOctaveDownIsNeverAsked)
{
    // The table above takes this tone and slip down to 110; here the comb makes 220 stand exactly.
    const MeasuredStretch spectrum = spectrumOf(stringTone(110.0f, samples(0.045), 0.3f));
    const Comb comb{0.9f, 146.83f};
    EXPECT_EQ(checks.corrected(220.0f, spectrum, &comb, true, 1.0f), 220.0f);
}

TEST_F(HarmonicChecksTest, APitchStandsOutOfTheNoiseOnlyWithItsPartials)
{
    hearNoise(0.01f);
    const auto hiss = whiteNoise(samples(0.045), 0.01f, 12);
    EXPECT_FALSE(checks.partialsStandOut(200.0f, spectrumOf(hiss), nullptr));
    const auto note = mixed(stringTone(300.0f, hiss.size(), 0.02f), hiss);
    EXPECT_TRUE(checks.partialsStandOut(300.0f, spectrumOf(note), nullptr));
    // Its subharmonic a twelfth below has only every third partial.
    EXPECT_FALSE(checks.partialsStandOut(100.0f, spectrumOf(note), nullptr));
}

TEST_F(HarmonicChecksTest, PartialsRoseOverTheSpectrumKeptFromBeforeTheAttack)
{
    spectrumOf(stringTone(110.0f, samples(0.045), 0.3f));
    // Must come between the two stretches: it keeps the 110 Hz spectrum, against which only the
    // 185 Hz partials are new.
    period.keepSpectrum(true);
    const MeasuredStretch newNote =
        spectrumOf(mixed(stringTone(110.0f, samples(0.045), 0.3f), stringTone(185.0f, samples(0.045), 0.3f)));
    EXPECT_TRUE(checks.partialsRose(185.0f, newNote, 2, 4.0f));
    EXPECT_FALSE(checks.partialsRose(110.0f, newNote, 2, 4.0f));
}

TEST_F(HarmonicChecksTest, WholeMultiplesAreTakenToTheSameNoteTolerance)
{
    // 3.02 is 0.7% from 3 and passes; 1.06 is about a semitone from 1 and fails.
    const struct {
        float ratio;
        bool whole;
    } cases[] = {{1.0f, true}, {0.99f, true}, {3.02f, true}, {2.5f, false}, {1.06f, false}, {0.5f, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(checks.nearWholeMultiple(c.ratio), c.whole) << c.ratio;
    }
}

} // namespace
