/*
 * Judges a note that still rings when a new attack comes: whether the sound after the attack is
 * that note going on, a new note on one of its harmonics, or the same note plucked again.
 * Measuring comes first, since it sets the ringing pitch and the power of its partials just before
 * the attack, which the later questions compare with the spectrum after it. The restart test works
 * on the waveform instead, matching windows of the input history with the input whole periods
 * earlier. The comb also works on the history, subtracting the ringing note's predicted waveform
 * so that a new note can be measured without it.
 */
#include "detection/fast/RingingNote.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

// Keeps divisions and logarithms finite when a window or a partial is silent.
constexpr float kTinyEnergy = 1e-12f;

} // namespace

RingingNote::RingingNote(const FastDetectionTuning& tuning, float sampleRate_Hz, float highest_Hz)
    : tuning_(tuning), sampleRate_Hz_(sampleRate_Hz), highest_Hz_(highest_Hz)
{
}

// Sets the state the other methods read. With less than a full stretch before the attack, the
// named pitch stands and the partials stay 0, which makes aboveNote, noteOnHarmonic and change
// give their neutral answers.
void RingingNote::measure(const SampleHistory& history, std::uint64_t attack, std::size_t length,
                          float named_Hz, PitchEstimate& pitch, std::span<float> scratch)
{
    measured_ = true;
    ringing_Hz_ = named_Hz;
    partials_.fill(0.0f);
    length_ = length;
    if (attack < length) {
        pitch.forgetBefore();
        return;
    }
    const std::span<float> before = scratch.first(length);
    history.copyOut(attack - length, before);
    const PeriodEstimator::Estimate estimate = pitch.measureBefore(before);
    // An unclear estimate does not replace the named pitch; the partials are then read at
    // multiples of the named one.
    if (estimate.frequency_Hz > 0.0f && estimate.clarity >= tuning_.minimumClarity) {
        ringing_Hz_ = estimate.frequency_Hz;
    }
    for (std::size_t k = 1; k < partials_.size(); ++k) {
        partials_[k] = ringing_Hz_ > 0.0f ? pitch.powerNear(static_cast<float>(k) * ringing_Hz_) : 0.0f;
    }
}

// The distance is taken in octaves, so a pitch above and one below by the same ratio are treated
// alike.
bool RingingNote::isNote(float frequency_Hz) const
{
    return ringing_Hz_ > 0.0f && frequency_Hz > 0.0f &&
           std::abs(std::log2(frequency_Hz / ringing_Hz_)) < std::log2(tuning_.sameNote_ratio);
}

bool RingingNote::onHarmonic(float frequency_Hz, const HarmonicChecks& checks) const
{
    return ringing_Hz_ > 0.0f && checks.nearWholeMultiple(frequency_Hz / ringing_Hz_);
}

bool RingingNote::harmonicWith(float frequency_Hz, const HarmonicChecks& checks) const
{
    return onHarmonic(frequency_Hz, checks) ||
           (frequency_Hz > 0.0f && checks.nearWholeMultiple(ringing_Hz_ / frequency_Hz));
}

bool RingingNote::stillRings(float level, const SampleHistory& history, std::uint64_t attack) const
{
    if (ringing_Hz_ <= 0.0f) {
        return false;
    }
    const auto before = static_cast<std::uint64_t>(tuning_.ringCheck_s * sampleRate_Hz_);
    // The positions are unsigned, so an attack too close to the start must be refused before the
    // subtraction.
    return attack > before &&
           history.levelBetween(attack - before, attack) >= tuning_.ringingShare_amplitude * level;
}

// The comb's delay is the ringing note's period, interpolated; it subtracts how much of itself
// the note keeps over a period, measured just before the attack (a released or damped note dies
// within a few periods).
float RingingNote::comb(const SampleHistory& history, std::uint64_t attack, std::uint64_t from,
                        std::span<float> out)
{
    // At 48000 Hz a ringing note of 110 Hz has a period of 436.36 samples: whole is 436 and share
    // 0.36, so the value lies between the samples 436 and 437 back. ringing_Hz_ must be above 0,
    // and the history must reach a period and a sample before the earliest position asked.
    const float delay = sampleRate_Hz_ / ringing_Hz_;
    const auto whole = static_cast<std::uint64_t>(delay);
    const float share = delay - static_cast<float>(whole);
    const auto periodBefore = [&](std::uint64_t at) {
        const float later = history.at(at - whole);
        const float earlier = history.at(at - whole - 1);
        return later + share * (earlier - later);
    };
    const auto window = static_cast<std::uint64_t>(tuning_.ringCheck_s * sampleRate_Hz_);
    float both = 0.0f;
    float earlierEnergy = kTinyEnergy;
    float energy = 0.0f;
    for (std::uint64_t at = attack - window; at < attack; ++at) {
        const float earlier = periodBefore(at);
        const float sample = history.at(at);
        both += sample * earlier;
        earlierEnergy += earlier * earlier;
        energy += sample * sample;
    }
    // The least-squares gain: the multiple of the earlier period that leaves the smallest
    // difference from the present one. The limits stop the comb from adding the note or from
    // assuming it grows.
    const float kept = std::clamp(both / earlierEnergy, 0.0f, 1.0f);
    comb_ = {kept, ringing_Hz_};
    // The energy left after subtraction, from the expanded square, so no second pass is needed.
    // With energy 1, both 0.8 and earlierEnergy 1, kept is 0.8 and the residue 1 - 1.28 + 0.64 =
    // 0.36. Rounding could take it below 0, which the square root must not see.
    const float residue = std::max(0.0f, energy - 2.0f * kept * both + kept * kept * earlierEnergy);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t at = from + i;
        // The subtraction reads the input, not earlier output, so errors do not build up from
        // period to period.
        out[i] = history.at(at) - kept * periodBefore(at);
    }
    return std::sqrt(residue / static_cast<float>(window));
}

float RingingNote::aboveNote(float frequency_Hz, float measured_Hz, const MeasuredStretch& spectrum) const
{
    if (partials_[1] <= 0.0f || !isNote(measured_Hz)) {
        return frequency_Hz;
    }
    // A partial's power grows with the square of the window's length.
    const float shorter = static_cast<float>(length_) / static_cast<float>(spectrum.length());
    // Needs at least four averaged partials, or no partial would be a multiple of 4 and count
    // would be 0.
    std::array<float, kAveragedPartials> rise_dB{};
    for (std::size_t i = 0; i < rise_dB.size(); ++i) {
        const float now = shorter * shorter * spectrum.powerNear(static_cast<float>(i + 1) * ringing_Hz_);
        rise_dB[i] = 10.0f * std::log10((now + kTinyEnergy) / (partials_[i + 1] + kTinyEnergy));
    }
    float best = tuning_.multiplesRise_dB;
    int bestMultiple = 1;
    for (int multiple = 2; multiple <= 4; ++multiple) {
        float multiples = 0.0f;
        float rest = 0.0f;
        int count = 0;
        for (std::size_t i = 0; i < rise_dB.size(); ++i) {
            const bool isMultiple = (i + 1) % static_cast<std::size_t>(multiple) == 0;
            (isMultiple ? multiples : rest) += rise_dB[i];
            count += isMultiple ? 1 : 0;
        }
        const float risen = multiples / static_cast<float>(count);
        // Rises are compared with those of the other partials, so a general change of level
        // cancels. With eight partials, the even ones up 12 dB and the odd ones unchanged,
        // multiple 2 stands 12 dB apart, multiple 3 stands 0 and multiple 4 only 8, so the octave
        // wins.
        const float apart = risen - rest / static_cast<float>(static_cast<int>(rise_dB.size()) - count);
        if (apart > best && risen >= tuning_.multiplesOwnRise_dB &&
            static_cast<float>(multiple) * ringing_Hz_ <= highest_Hz_) {
            best = apart;
            bestMultiple = multiple;
        }
    }
    return bestMultiple == 1 ? frequency_Hz : static_cast<float>(bestMultiple) * ringing_Hz_;
}

float RingingNote::noteOnHarmonic(const MeasuredStretch& spectrum) const
{
    const int count = static_cast<int>(partials_.size());
    if (partials_[1] <= 0.0f) {
        return 0.0f;
    }
    float after[kPartials] = {};
    float strongest = 0.0f;
    for (int k = 1; k < count; ++k) {
        after[k] = spectrum.powerNear(static_cast<float>(k) * ringing_Hz_);
        strongest = std::max(strongest, after[k]);
    }
    // The windows' lengths are not allowed for here: they scale every rise alike, and rises are
    // only compared with each other.
    const auto rise = [&](int k) {
        return after[k] / (partials_[static_cast<std::size_t>(k)] + kTinyEnergy);
    };
    // Its first two partials against every other partial of the ringing note up to there.
    const auto risenAt = [&](int m) {
        float least = rise(m);
        float others = 0.0f;
        // For m = 3, partials 3 and 6 are set against 1, 2, 4, 5 and 7. Where 2 * m lies past the
        // kept partials, m is judged alone.
        for (int k = 1; k < count && k <= 2 * m + 1; ++k) {
            if (k % m == 0) {
                least = std::min(least, rise(k));
            } else {
                others = std::max(others, rise(k));
            }
        }
        return least >= tuning_.partialRise_power * others;
    };
    const float newNoteShare = tuning_.newNoteShare_amplitude;
    for (int m = 2; m + 1 < count && static_cast<float>(m) * ringing_Hz_ <= highest_Hz_; ++m) {
        // The share is an amplitude and the spectrum a power, hence the square: a share of 0.1
        // asks for 0.01 of the strongest partial's power.
        if (after[m] < newNoteShare * newNoteShare * strongest || !risenAt(m)) {
            continue;
        }
        // A weak fundamental: the note's partials on a divisor's multiples rose too.
        for (int divisor = 2; divisor < m; ++divisor) {
            // A divisor that passes here was turned down earlier only for being too weak. With m =
            // 4, a rise on 2 and 4 over 1, 3 and 5 gives the pitch at twice the ringing note.
            if (m % divisor == 0 && risenAt(divisor)) {
                return static_cast<float>(divisor) * ringing_Hz_;
            }
        }
        return static_cast<float>(m) * ringing_Hz_;
    }
    return 0.0f;
}

// True when the pitch lies clearly below the measured one, no higher than the ringing note within
// the same-note ratio, or near a whole multiple of it.
bool RingingNote::rules(float frequency_Hz, float measured_Hz, const HarmonicChecks& checks) const
{
    if (frequency_Hz * tuning_.sameNote_ratio < measured_Hz) {
        return true;
    }
    return frequency_Hz / ringing_Hz_ < tuning_.sameNote_ratio || onHarmonic(frequency_Hz, checks);
}

float RingingNote::change(const MeasuredStretch& spectrum) const
{
    if (partials_[1] <= 0.0f) {
        return 1.0f;
    }
    // Here the kept powers are brought to the new window's length, the reverse of aboveNote: 1024
    // samples after 2048 gives 0.5, so they are quartered.
    const float shorter = static_cast<float>(spectrum.length()) / static_cast<float>(length_);
    float now = 0.0f;
    float before = kTinyEnergy;
    for (std::size_t k = 1; k <= kAveragedPartials; ++k) {
        now += spectrum.powerNear(static_cast<float>(k) * ringing_Hz_);
        before += shorter * shorter * partials_[k];
    }
    return std::min(1.0f, now / before);
}

std::size_t RingingNote::samplesOf(float duration_s) const
{
    return static_cast<std::size_t>(duration_s * sampleRate_Hz_);
}

// Whole periods, the fewest that reach back at least restartLeastLag_s.
float RingingNote::restartLag() const
{
    const float period = sampleRate_Hz_ / ringing_Hz_;
    // If restartLeastLag_s were 0.02, a 110 Hz note at 48000 Hz would need 960 / 436.36 = 2.2
    // periods, rounded up to 3, or about 1309 samples.
    return period * std::max(1.0f, std::ceil(tuning_.restartLeastLag_s * sampleRate_Hz_ / period));
}

// The normalised correlation of a window with the input `lag` samples (interpolated) before it.
float RingingNote::matchAt(const SampleHistory& history, std::uint64_t from, float lag) const
{
    const auto whole = static_cast<std::uint64_t>(lag);
    const float share = lag - static_cast<float>(whole);
    float both = 0.0f;
    float energy = kTinyEnergy;
    float earlierEnergy = kTinyEnergy;
    for (std::uint64_t at = from; at < from + samplesOf(tuning_.restartWindow_s); ++at) {
        const float later = history.at(at - whole);
        const float earlier = later + share * (history.at(at - whole - 1) - later);
        const float sample = history.at(at);
        both += sample * earlier;
        energy += sample * sample;
        earlierEnergy += earlier * earlier;
    }
    // Dividing by both energies leaves only the shape: a decayed copy of the same waveform still
    // matches at nearly 1.
    return both / std::sqrt(energy * earlierEnergy);
}

// The median match of windows from `from` to `to`: how periodic the note was while it only rang.
float RingingNote::ownMatch(const SampleHistory& history, std::uint64_t from, std::uint64_t to,
                            float lag) const
{
    std::array<float, kBaselineWindows> matches{};
    for (std::size_t i = 0; i < matches.size(); ++i) {
        // Multiplying before dividing keeps the integer positions evenly spread, the first at from
        // and the last at to.
        matches[i] = matchAt(history, from + (to - from) * i / (matches.size() - 1), lag);
    }
    const auto middle = matches.begin() + static_cast<std::ptrdiff_t>(matches.size() / 2);
    std::nth_element(matches.begin(), middle, matches.end());
    return *middle;
}

bool RingingNote::canTellRestart(const SampleHistory& history, std::uint64_t attack) const
{
    // The last window searched and the level measured after the attack must both have been taken
    // in; the longer of the two decides.
    const std::size_t after = std::max(samplesOf(tuning_.restartSearchAfter_s + tuning_.restartWindow_s),
                                       samplesOf(tuning_.restartLevel_s));
    return history.taken() >= attack + after;
}

// The worst match of a window near the attack against the ringing note's own: a window wholly
// after a re-pluck meets the old waveform at a phase and balance of partials it does not share.
bool RingingNote::restarted(const SampleHistory& history, std::uint64_t attack) const
{
    // False also stands for too little input so far, which canTellRestart tells apart.
    if (ringing_Hz_ <= 0.0f || !canTellRestart(history, attack)) {
        return false;
    }
    const float lag = restartLag();
    const std::size_t reach =
        std::max(samplesOf(tuning_.restartBaselineFrom_s), samplesOf(tuning_.restartSearchBefore_s)) +
        static_cast<std::size_t>(lag) + 2;
    if (attack < reach) {
        return false;
    }
    // A step of 0 would never end the search.
    const std::size_t step = std::max<std::size_t>(1, samplesOf(tuning_.restartSearchStep_s));
    float worst = 1.0f;
    for (std::uint64_t from = attack - samplesOf(tuning_.restartSearchBefore_s);
         from <= attack + samplesOf(tuning_.restartSearchAfter_s); from += step) {
        worst = std::min(worst, matchAt(history, from, lag));
    }
    const std::uint64_t baselineFrom = attack - samplesOf(tuning_.restartBaselineFrom_s);
    const std::uint64_t baselineTo =
        std::max(baselineFrom + 1, attack - samplesOf(tuning_.restartBaselineTo_s));
    // A note that is itself uneven must be missed by more. An own match of 0.98 misses by 0.02;
    // were restartMissOverBaseline 4, the worst window would have to miss by 0.08, besides staying
    // under restartMostMatch.
    const float ownMiss = std::max(0.0f, 1.0f - ownMatch(history, baselineFrom, baselineTo, lag));
    const float levelBefore = history.levelBetween(baselineFrom, baselineTo);
    const float levelAfter = history.levelBetween(attack, attack + samplesOf(tuning_.restartLevel_s));
    return worst <= tuning_.restartMostMatch && 1.0f - worst >= tuning_.restartMissOverBaseline * ownMiss &&
           levelAfter >= tuning_.restartLeastLevel_amplitude * levelBefore;
}

} // namespace detection
