#include "detection/fast/PitchEstimate.h"

#include <algorithm>
#include <complex>
#include <numbers>

namespace detection {

PitchEstimate::PitchEstimate(const FastDetectionTuning& tuning, float sampleRate_Hz, float lowest_Hz,
                             float highest_Hz, std::size_t maxWindow)
    : tuning_(tuning), period_(sampleRate_Hz, lowest_Hz, highest_Hz, maxWindow, tuning.periodPeakShare),
      noise_(period_.binCount()), weight_(period_.binCount())
{
}

PitchResult PitchEstimate::measure(std::span<const float> stretch, float minimumClarity, float noiseScale,
                                   const FluxOnset& onset, const Comb* comb, Colouring colouring,
                                   bool checkHarmonics, const HarmonicChecks& checks)
{
    length_ = stretch.size();
    prepareSpectrum(onset, comb, colouring);
    const bool weighted = comb != nullptr && colouring != Colouring::Kept;
    const PeriodEstimator::Estimate estimate = period_.estimate(
        stretch, noise_, weighted ? std::span<const float>(weight_) : std::span<const float>());
    if (estimate.frequency_Hz <= 0.0f || estimate.clarity < minimumClarity ||
        estimate.aboveNoise < tuning_.leastAboveNoise_power) {
        return {};
    }
    PitchResult result{estimate.frequency_Hz, estimate.frequency_Hz, estimate.clarity};
    // The NSDF's peak is at most three periods late: after a twelfth up only the octaves are asked.
    const MeasuredStretch heard = spectrum(onset);
    bool twelfthAsked = true;
    for (int step = 0; step < tuning_.harmonicCheckSteps && checkHarmonics; ++step) {
        const float checked = checks.corrected(result.frequency_Hz, heard, comb, twelfthAsked, noiseScale);
        twelfthAsked = twelfthAsked && checked < 2.5f * result.frequency_Hz;
        result.frequency_Hz = checked;
    }
    if (!checks.partialsStandOut(result.frequency_Hz, heard, comb)) {
        result.frequency_Hz = 0.0f;
    }
    return result;
}

PeriodEstimator::Estimate PitchEstimate::measureBefore(std::span<const float> stretch)
{
    period_.keepSpectrum(false);
    const PeriodEstimator::Estimate estimate = period_.estimate(stretch);
    period_.keepSpectrum(true);
    return estimate;
}

// The steady noise's power in each bin of the stretch's plain spectrum, as the comb left it; and
// unless its colouring is kept, the weight that puts each bin back as it sounded before the comb
// (or only those it weakened). Bins the comb all but removed hold only the ringing note's residue
// and are left out; no bin is raised more than mostRestored_power, so the residue beside a notch
// stays small.
void PitchEstimate::prepareSpectrum(const FluxOnset& onset, const Comb* comb, Colouring colouring)
{
    const float binWidth_Hz = period_.binWidth_Hz();
    const float scale = tuning_.noiseTakenOff_power * static_cast<float>(length_);
    for (std::size_t k = 0; k < noise_.size(); ++k) {
        noise_[k] = scale * onset.noisePowerNear(static_cast<float>(k) * binWidth_Hz);
    }
    if (comb == nullptr) {
        return;
    }
    // The comb's gain, with its phase stepped bin by bin.
    const double step = 2.0 * std::numbers::pi * binWidth_Hz / comb->ringing_Hz;
    const std::complex<double> rotation = std::polar(1.0, step);
    std::complex<double> turn = 1.0;
    for (std::size_t k = 0; k < noise_.size(); ++k) {
        const float gain = Comb::gainAt(comb->kept, static_cast<float>(turn.real()));
        noise_[k] *= gain;
        if (colouring != Colouring::Kept) {
            const float undone = colouring == Colouring::Undone ? 1.0f / gain : std::max(1.0f, 1.0f / gain);
            weight_[k] =
                gain < tuning_.leastCombGain_power ? 0.0f : std::min(tuning_.mostRestored_power, undone);
        }
        turn *= rotation;
    }
}

} // namespace detection
