#include "PluckedString.h"

#include "Conditions.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate_Hz = 48000.0;

double frequencyOf(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// The frequency, within a tenth of a cent of `near_Hz` +-30 cents, where a Hann-windowed
// stretch of samples has most energy.
double strongestNear(const std::vector<float>& samples, std::size_t from, std::size_t count, double near_Hz)
{
    double best_Hz = near_Hz, bestPower = -1.0;
    for (double c = -30.0; c <= 30.0; c += 0.1) {
        const double f = near_Hz * std::pow(2.0, c / 1200.0);
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1));
            const double phase = 2.0 * std::numbers::pi * f * i / kRate_Hz;
            re += window * samples[from + i] * std::cos(phase);
            im += window * samples[from + i] * std::sin(phase);
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best_Hz = f;
        }
    }
    return best_Hz;
}

std::vector<float> onePluck(const pluck::StringPreset& preset, int midiNote)
{
    const pluck::PluckedString string(preset, kRate_Hz);
    return string.render({{0.0, 2.0, midiNote, 100}}, 2.0, 1);
}

TEST(PluckedString, EveryPresetSoundsAtTheAskedPitchWithinACent)
{
    // Measured after the pluck's tension glide has settled, over one second.
    for (const auto& preset : pluck::stringPresets()) {
        for (int midiNote : {40, 57, 88}) {
            const auto samples = onePluck(preset, midiNote);
            const double f = strongestNear(samples, 12000, 48000, frequencyOf(midiNote));
            EXPECT_NEAR(cents(f, frequencyOf(midiNote)), 0.0, 1.0) << preset.name << " MIDI " << midiNote;
        }
    }
}

TEST(PluckedString, PartialsAreStretchedAsAStiffStringsAre)
{
    // The eighth partial of E4 on the steel string: the model's stretch, and clearly sharp of 8 f1.
    const auto& steel = *pluck::findPreset("steel");
    const pluck::PluckedString string(steel, kRate_Hz);
    const auto partials = string.partialFrequencies_Hz(64);
    const double harmonic_Hz = 8.0 * frequencyOf(64);
    ASSERT_GT(cents(partials[7], harmonic_Hz), 2.0);
    const auto samples = onePluck(steel, 64);
    const double measured = strongestNear(samples, 4800, 24000, harmonic_Hz);
    EXPECT_NEAR(cents(measured, partials[7]), 0.0, 1.0);
}

TEST(PluckedString, NoPartialNearNyquist)
{
    const pluck::PluckedString string(*pluck::findPreset("mandolin"), 44100.0);
    const auto partials = string.partialFrequencies_Hz(88);
    ASSERT_FALSE(partials.empty());
    EXPECT_LT(partials.back(), 0.45 * 44100.0);
}

TEST(Vibrato, SwingsThePitchByItsDepthEitherWay)
{
    // A steady 440 Hz through 25 cents of vibrato at 5 Hz: at the swing's fastest points
    // (a quarter period in and three quarters) the pitch is 25 cents down and up.
    std::vector<float> tone(static_cast<std::size_t>(kRate_Hz));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / kRate_Hz));
    const auto swung = pluck::vibrato(tone, kRate_Hz, 5.0, 25.0);
    const std::size_t quarter = static_cast<std::size_t>(kRate_Hz / 20.0), span = 960;
    const double low = strongestNear(swung, quarter - span / 2, span, 440.0);
    const double high = strongestNear(swung, 3 * quarter - span / 2, span, 440.0);
    EXPECT_NEAR(cents(low, 440.0), -25.0, 4.0);
    EXPECT_NEAR(cents(high, 440.0), 25.0, 4.0);
}

} // namespace
