#pragma once

#include "detection/fast/Comb.h"
#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/MeasuredStretch.h"

namespace detection {

// The checks on a measured pitch, as functions of the stretch's spectrum: the octave and twelfth
// that the NSDF's first strong peak can miss, and whether the pitch's partials stand out of the
// noise or rose at the attack. After a comb took out a ringing note, what it removed is allowed
// for (comb given); without one, comb is null.
class HarmonicChecks {
public:
    HarmonicChecks(const FastDetectionTuning& tuning, float sampleRate_Hz, float lowest_Hz, float highest_Hz);

    // The pitch the NSDF measured, moved an octave down, up, or a twelfth up where the partials
    // that only the lower candidate has say so. noiseScale is what noise leaves of the NSDF.
    float corrected(float frequency_Hz, const MeasuredStretch& spectrum, const Comb* comb, bool twelfthAsked,
                    float noiseScale) const;
    // Whether enough of the pitch's first partials stand out above the steady noise.
    bool partialsStandOut(float frequency_Hz, const MeasuredStretch& spectrum, const Comb* comb) const;
    // Whether `needed` of the pitch's first partials rose by `rise` (power) over the spectrum
    // kept from before the attack.
    bool partialsRose(float frequency_Hz, const MeasuredStretch& spectrum, int needed, float rise) const;
    // Whether a ratio of two pitches is a whole number, to the same-note tolerance.
    bool nearWholeMultiple(float ratio) const;

private:
    template <typename Test> int partialsPassing(float frequency_Hz, Test passes) const;
    float powerOverNoise(const MeasuredStretch& spectrum, float frequency_Hz) const;

    FastDetectionTuning tuning_;
    float sampleRate_Hz_;
    float lowest_Hz_;
    float highest_Hz_;
};

} // namespace detection
