/*
 * Measures synthetic tones and noise for their period, clarity and power near given frequencies.
 * An estimate leaves its window's results in the estimator, where the later queries read them, so
 * they answer for the latest stretch unless an earlier spectrum was kept.
 */
#include "detection/fast/PeriodEstimator.h"

#include "Signals.h"

#include <cmath>
#include <gtest/gtest.h>
#include <span>

using namespace detection;
using namespace signals;

namespace {

PeriodEstimator estimator()
{
    return PeriodEstimator(kRate_Hz, 77.0f, 1450.0f, samples(0.1), 0.9f);
}

// The signed distance in cents, 100 to a semitone; 10 cents at 110 Hz is about 0.64 Hz. A measured
// 0 Hz gives minus infinity, so a missing pitch fails the comparisons too.
float cents(float measured_Hz, float true_Hz)
{
    return 1200.0f * std::log2(measured_Hz / true_Hz);
}

TEST(PeriodEstimator, FindsTheFundamentalOfSinesAndHarmonicTonesAcrossTheRange)
{
    // With the fundamental missing, partials at 293.66, 440.49 and 587.32 Hz still repeat together
    // only every 1/146.83 s.
    const struct {
        const char* name;
        float frequency_Hz;
        std::vector<float> partials;
    } cases[] = {
        {"E2 sine", 82.41f, {1.0f}},
        {"E2 string", 82.41f, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f}},
        // The second partial dwarfs the first: the period is still the fundamental's.
        {"A2 strong second", 110.0f, {0.2f, 1.0f, 0.4f, 0.3f}},
        {"missing fundamental", 146.83f, {0.0f, 1.0f, 0.7f, 0.5f}},
        {"E4 string", 329.63f, {1.0f, 0.5f, 0.33f}},
        {"E6 sine", 1318.5f, {1.0f}},
    };
    PeriodEstimator period = estimator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stretch = tone(c.frequency_Hz, samples(0.045), c.partials);
        const PeriodEstimator::Estimate estimate = period.estimate(stretch);
        EXPECT_NEAR(cents(estimate.frequency_Hz, c.frequency_Hz), 0.0f, 10.0f);
        EXPECT_GT(estimate.clarity, 0.95f);
        // The lag is one period in samples, which need not be a whole number.
        EXPECT_GT(period.nsdfAt(kRate_Hz / c.frequency_Hz), 0.9f);
    }
}

TEST(PeriodEstimator, NoiseIsNotClearAndItsKnownNoiseIsTakenOff)
{
    PeriodEstimator period = estimator();
    // The level 0.1 squared is the 0.01 in the known noise power below, so the two must change
    // together.
    const auto hiss = whiteNoise(samples(0.045), 0.1f, 7);
    EXPECT_LT(period.estimate(hiss).clarity, 0.8f);

    // The noise's own power per bin, given as known, leaves little of it above.
    std::vector<float> noisePower(period.binCount(), 2.0f * 0.375f * 0.01f * static_cast<float>(hiss.size()));
    EXPECT_LT(period.estimate(hiss, noisePower).aboveNoise, 0.5f);
    const auto note = mixed(stringTone(220.0f, hiss.size(), 1.0f), hiss);
    const PeriodEstimator::Estimate estimate = period.estimate(note, noisePower);
    EXPECT_NEAR(cents(estimate.frequency_Hz, 220.0f), 0.0f, 10.0f);
    EXPECT_GT(estimate.aboveNoise, 0.9f);
}

TEST(PeriodEstimator, ThePartialsOfTheLastWindowAndTheKeptOneCanBeAsked)
{
    PeriodEstimator period = estimator();
    period.estimate(tone(110.0f, samples(0.045), {1.0f, 0.0f, 0.5f}));
    EXPECT_GT(period.powerNear(110.0f), 100.0f * period.powerNear(220.0f));
    // Power goes with the square of the amplitude: 0.5 against 1.0 gives 0.25.
    EXPECT_NEAR(period.powerNear(330.0f) / period.powerNear(110.0f), 0.25f, 0.05f);

    period.keepSpectrum(true);
    period.estimate(tone(220.0f, samples(0.045), {1.0f}));
    EXPECT_GT(period.keptPowerNear(110.0f), 100.0f * period.powerNear(110.0f));
    // The latest window is strong at 220 Hz, so an exact zero shows that nothing of it was kept.
    period.keepSpectrum(false);
    EXPECT_EQ(period.keptPowerNear(220.0f), 0.0f);
}

} // namespace
