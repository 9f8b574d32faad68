#pragma once

#include "detection/fast/FluxOnset.h"
#include "detection/fast/PeriodEstimator.h"

#include <cstddef>

namespace detection {

// The powers and NSDF of the stretch last measured, with the steady noise the onset stage
// heard: what the checks after a pitch estimate read. A view, valid until the next estimate.
class MeasuredStretch {
public:
    MeasuredStretch(const PeriodEstimator& period, const FluxOnset& onset, std::size_t length)
        : period_(&period), onset_(&onset), length_(length)
    {
    }

    std::size_t length() const { return length_; }
    float powerNear(float frequency_Hz) const { return period_->powerNear(frequency_Hz); }
    // The spectrum kept from just before the attack (none when nothing rang).
    float keptPowerNear(float frequency_Hz) const { return period_->keptPowerNear(frequency_Hz); }
    float nsdfAt(float lag) const { return period_->nsdfAt(lag); }
    // The steady noise's power in this stretch's spectrum near a frequency.
    float noiseNear(float frequency_Hz) const
    {
        return kHannSquares * static_cast<float>(length_) * onset_->noisePowerNear(frequency_Hz);
    }

private:
    // The sum of squares of a Hann taper, per sample of its length.
    static constexpr float kHannSquares = 0.375f;

    const PeriodEstimator* period_;
    const FluxOnset* onset_;
    std::size_t length_;
};

} // namespace detection
