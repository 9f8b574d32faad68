#pragma once

#include "detection/fast/Comb.h"
#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/FluxOnset.h"
#include "detection/fast/HarmonicChecks.h"
#include "detection/fast/MeasuredStretch.h"
#include "detection/fast/PeriodEstimator.h"

#include <cstddef>
#include <span>
#include <vector>

namespace detection {

// What of a comb's colouring a stretch's spectrum undoes: none, what it weakened, or all.
enum class Colouring { Kept, WeakenedRaised, Undone };

// The pitch of one stretch.
struct PitchResult {
    // After the octave and twelfth checks; 0 when the stretch is not clearly periodic.
    float frequency_Hz = 0.0f;
    // The NSDF's pitch before those checks; 0 when it was not clear enough to check.
    float measured_Hz = 0.0f;
    // The NSDF's clarity at the period it chose, 0 to 1.
    float clarity = 0.0f;
};

// The pitch estimate of a stretch: the NSDF period of its spectrum less the steady noise, then
// the harmonic checks. Its spectrum stays to be read (spectrum()) until the next estimate.
class PitchEstimate {
public:
    PitchEstimate(const FastDetectionTuning& tuning, float sampleRate_Hz, float lowest_Hz, float highest_Hz,
                  std::size_t maxWindow);

    std::size_t longestLag() const { return period_.longestLag(); }
    std::size_t maxWindow() const { return period_.maxWindow(); }

    // The pitch of a clearly periodic stretch, its clarity at least minimumClarity. After a comb
    // (given) the stretch's colouring by it is undone as asked: it weights the new note's
    // partials unevenly, and the NSDF can take the wrong octave from them. The octave and twelfth
    // checks run when checkHarmonics.
    PitchResult measure(std::span<const float> stretch, float minimumClarity, float noiseScale,
                        const FluxOnset& onset, const Comb* comb, Colouring colouring, bool checkHarmonics,
                        const HarmonicChecks& checks);
    // The spectrum of the stretch last measured.
    MeasuredStretch spectrum(const FluxOnset& onset) const { return {period_, onset, length_}; }

    // The plain estimate of what rang before an attack, whose spectrum is kept for comparison.
    PeriodEstimator::Estimate measureBefore(std::span<const float> stretch);
    // Nothing rang before the attack: no spectrum is kept.
    void forgetBefore() { period_.keepSpectrum(false); }
    float powerNear(float frequency_Hz) const { return period_.powerNear(frequency_Hz); }

private:
    void prepareSpectrum(const FluxOnset& onset, const Comb* comb, Colouring colouring);

    FastDetectionTuning tuning_;
    PeriodEstimator period_;
    std::vector<float> noise_;
    std::vector<float> weight_;
    std::size_t length_ = 0;
};

} // namespace detection
