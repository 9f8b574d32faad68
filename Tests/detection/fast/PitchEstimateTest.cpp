/*
 * Takes stretches through the whole pitch measurement, from the period to the harmonic checks, and
 * reads back the spectrum it leaves. A stretch that is not clear enough gives 0 Hz. A spectrum
 * measured before an attack stays beside the current one until it is forgotten, so it has to be
 * measured first.
 */
#include "detection/fast/PitchEstimate.h"

#include "Signals.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace detection;
using namespace signals;

namespace {

class PitchEstimateTest : public ::testing::Test {
protected:
    // Asks for a clarity of at least 0.8, with no comb applied. The onset stage has heard no
    // frames, so it brings no noise to take off.
    PitchResult measure(const std::vector<float>& stretch, bool checkHarmonics = true)
    {
        return pitch.measure(stretch, 0.8f, 1.0f, onset, nullptr, Colouring::Kept, checkHarmonics, checks);
    }

    // Declared first because the members below are initialised from it, in order of declaration.
    const FastDetectionTuning tuning;
    PitchEstimate pitch{tuning, kRate_Hz, 77.0f, 1450.0f, samples(0.1)};
    HarmonicChecks checks{tuning, kRate_Hz, 77.0f, 1450.0f};
    FluxOnset onset{kRate_Hz, tuning};
};

TEST_F(PitchEstimateTest, AStringToneGivesItsPitchAndLeavesItsSpectrumToRead)
{
    for (const float frequency_Hz : {82.41f, 196.0f, 659.26f}) {
        SCOPED_TRACE(frequency_Hz);
        const auto stretch = stringTone(frequency_Hz, samples(0.045), 0.3f);
        const PitchResult result = measure(stretch);
        EXPECT_NEAR(1200.0f * std::log2(result.frequency_Hz / frequency_Hz), 0.0f, 10.0f);
        // Exact equality: the harmonic checks must leave a pitch that was right as measured
        // untouched.
        EXPECT_EQ(result.measured_Hz, result.frequency_Hz);
        const MeasuredStretch spectrum = pitch.spectrum(onset);
        EXPECT_EQ(spectrum.length(), stretch.size());
        EXPECT_GT(spectrum.powerNear(frequency_Hz), 0.0f);
    }
}

TEST_F(PitchEstimateTest, NoiseGivesNoPitchAndTooLowAClarityNone)
{
    EXPECT_EQ(measure(whiteNoise(samples(0.045), 0.1f, 2)).frequency_Hz, 0.0f);
    EXPECT_EQ(measure(whiteNoise(samples(0.045), 0.1f, 2)).measured_Hz, 0.0f);
    // A clarity above any NSDF's asks too much of a clear tone as well.
    const PitchResult strict = pitch.measure(stringTone(196.0f, samples(0.045), 0.3f), 1.01f, 1.0f, onset,
                                             nullptr, Colouring::Kept, true, checks);
    EXPECT_EQ(strict.frequency_Hz, 0.0f);
}

TEST_F(PitchEstimateTest, ThePitchBeforeTheAttackKeepsItsSpectrumForComparison)
{
    const PeriodEstimator::Estimate before = pitch.measureBefore(stringTone(110.0f, samples(0.045), 0.3f));
    EXPECT_NEAR(before.frequency_Hz, 110.0f, 1.0f);
    // Only the spectrum matters here: 220 Hz has no partial at 110 Hz, so power there can come
    // only from the kept stretch.
    measure(stringTone(220.0f, samples(0.045), 0.3f));
    const MeasuredStretch spectrum = pitch.spectrum(onset);
    EXPECT_GT(spectrum.keptPowerNear(110.0f), 100.0f * spectrum.powerNear(110.0f));
    pitch.forgetBefore();
    // The spectrum was taken before the forgetting yet shows it, so it reads the estimator's
    // present state and is no snapshot.
    EXPECT_EQ(spectrum.keptPowerNear(110.0f), 0.0f);
}

TEST_F(PitchEstimateTest, AfterACombItsColouringIsUndoneBeforeThePeriodIsMeasured)
{
    // A D3 tone as a comb at an A2's period with all it keeps would leave it: raised by at most
    // 3 dB per bin, it is still found.
    const Comb comb{0.9f, 110.0f};
    // The comb is only described to the measurement; the tone itself is not filtered. Each way of
    // treating the colouring must come within 1.5 Hz, about 18 cents.
    for (const Colouring colouring : {Colouring::Kept, Colouring::WeakenedRaised, Colouring::Undone}) {
        const PitchResult result = pitch.measure(stringTone(146.83f, samples(0.045), 0.3f), 0.8f, 1.0f, onset,
                                                 &comb, colouring, true, checks);
        EXPECT_NEAR(result.frequency_Hz, 146.83f, 1.5f) << static_cast<int>(colouring);
    }
}

} // namespace
