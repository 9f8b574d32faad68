#include "detection/fast/HarmonicChecks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace detection {

namespace {

constexpr float kTinyEnergy = 1e-12f;

} // namespace

HarmonicChecks::HarmonicChecks(const FastDetectionTuning& tuning, float sampleRate_Hz, float lowest_Hz,
                               float highest_Hz)
    : tuning_(tuning), sampleRate_Hz_(sampleRate_Hz), lowest_Hz_(lowest_Hz), highest_Hz_(highest_Hz)
{
}

template <typename Test> int HarmonicChecks::partialsPassing(float frequency_Hz, Test passes) const
{
    int passing = 0;
    for (int harmonic = 1; harmonic <= tuning_.partialsChecked; ++harmonic) {
        passing += passes(frequency_Hz * static_cast<float>(harmonic)) ? 1 : 0;
    }
    return passing;
}

bool HarmonicChecks::nearWholeMultiple(float ratio) const
{
    return ratio > 1.0f / tuning_.sameNote_ratio &&
           std::abs(ratio - std::round(ratio)) < (tuning_.sameNote_ratio - 1.0f) * ratio;
}

// The power near a frequency less the steady noise's share of it.
float HarmonicChecks::powerOverNoise(const MeasuredStretch& spectrum, float frequency_Hz) const
{
    return std::max(0.0f, spectrum.powerNear(frequency_Hz) -
                              tuning_.noiseInPartial_power * spectrum.noiseNear(frequency_Hz));
}

// The NSDF's first strong peak can be a multiple of the period when the string's even (or
// every third) harmonics stand out, or a half of it when the odd ones are weak. The partials
// that only the lower candidate has decide, each against its neighbours: not against the
// strongest, as a low string's second harmonic can dwarf the rest, and without the fundamental,
// where the body resonates. After the comb, which also takes out the new note's partials that
// the ringing one shares, the octave down is never asked, and the twelfth only where the comb
// left the partials it is judged by.
float HarmonicChecks::corrected(float frequency_Hz, const MeasuredStretch& spectrum, const Comb* comb,
                                bool twelfthAsked, float noiseScale) const
{
    const bool combed = comb != nullptr;
    const float period = sampleRate_Hz_ / frequency_Hz;
    const auto power = [&](float base_Hz, int harmonic) {
        return powerOverNoise(spectrum, base_Hz * static_cast<float>(harmonic));
    };
    // Noise lowers every NSDF value by its share, the candidates' too.
    const float subPeriodPeak = tuning_.subPeriodPeak * noiseScale;
    // The largest share of an odd partial against the even ones beside it.
    const auto oddAgainstEven = [&](float lower_Hz) {
        float share = 0.0f;
        for (const int odd : {3, 5}) {
            const float even = std::max(power(lower_Hz, odd - 1), power(lower_Hz, odd + 1));
            share = std::max(share, power(lower_Hz, odd) / (even + kTinyEnergy));
        }
        return share;
    };
    const float lower_Hz = 0.5f * frequency_Hz;
    if (!combed && lower_Hz >= lowest_Hz_ && spectrum.nsdfAt(2.0f * period) >= subPeriodPeak &&
        oddAgainstEven(lower_Hz) >= tuning_.oddPartialsOfLower_power) {
        return lower_Hz;
    }
    if (2.0f * frequency_Hz <= highest_Hz_ && spectrum.nsdfAt(0.5f * period) >= subPeriodPeak &&
        oddAgainstEven(frequency_Hz) < tuning_.oddPartialsOfHigher_power) {
        return 2.0f * frequency_Hz;
    }
    if (twelfthAsked && 3.0f * frequency_Hz <= highest_Hz_ &&
        spectrum.nsdfAt(period / 3.0f) >= subPeriodPeak) {
        // After the comb, each partial as it was before the comb. The 4th and 5th must both be
        // judged (a string's 5th alone can lie low); of the 3rd and 6th, one is enough.
        const auto judged = [&](std::initializer_list<int> harmonics, bool all) {
            float largest = -1.0f;
            for (const int harmonic : harmonics) {
                const float gain = combed ? comb->gain(static_cast<float>(harmonic) * frequency_Hz) : 1.0f;
                if (gain >= tuning_.leastCombGain_power) {
                    largest = std::max(largest, power(frequency_Hz, harmonic) / gain);
                } else if (all) {
                    return -1.0f;
                }
            }
            return largest;
        };
        const float other = judged({4, 5}, true);
        const float on = judged({3, 6}, false);
        if (other >= 0.0f && on >= 0.0f && other < tuning_.otherPartialsOfHigherTwelfth_power * on) {
            return 3.0f * frequency_Hz;
        }
    }
    return frequency_Hz;
}

// Without noise every partial with any power stands out. After the comb, a partial it all but
// took out cannot: the next partials it passes stand in for those.
bool HarmonicChecks::partialsStandOut(float frequency_Hz, const MeasuredStretch& spectrum,
                                      const Comb* comb) const
{
    const auto standsOut = [&](float partial_Hz) {
        return spectrum.powerNear(partial_Hz) >
               tuning_.partialOverNoise_power * spectrum.noiseNear(partial_Hz);
    };
    if (partialsPassing(frequency_Hz, standsOut) >= tuning_.partialsStandingOut) {
        return true;
    }
    if (comb == nullptr) {
        return false;
    }
    int judged = 0;
    int standing = 0;
    for (int harmonic = 1; harmonic <= tuning_.partialsSearched && judged < tuning_.partialsChecked;
         ++harmonic) {
        const float partial_Hz = frequency_Hz * static_cast<float>(harmonic);
        if (partial_Hz < tuning_.highestPartial_ofRate * sampleRate_Hz_ &&
            comb->gain(partial_Hz) >= tuning_.leastCombGain_power) {
            ++judged;
            standing += standsOut(partial_Hz) ? 1 : 0;
        }
    }
    return standing >= tuning_.partialsStandingOut;
}

bool HarmonicChecks::partialsRose(float frequency_Hz, const MeasuredStretch& spectrum, int needed,
                                  float rise) const
{
    return partialsPassing(frequency_Hz, [&](float partial_Hz) {
               return spectrum.powerNear(partial_Hz) > rise * spectrum.keptPowerNear(partial_Hz);
           }) >= needed;
}

} // namespace detection
