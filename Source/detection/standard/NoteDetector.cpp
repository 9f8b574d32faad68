#include "detection/standard/NoteDetector.h"

#include "detection/common/CleanSample.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

constexpr int kLowestMidiNote = 38;
// A spectrum whose total is below this holds only rounding: a note near -140 dBFS, below a
// 24-bit converter's least step. Anything louder is judged by its harmonic share alone.
constexpr float kSilentTotal = 1e-7f;
// A candidate's harmonic product multiplies its bin, the octave and the octave plus fifth.
constexpr std::uint32_t kOctave = 12;
constexpr std::uint32_t kTwelfth = 19;
// Candidates run from D2 to E6, the fretboard's range (drop D's open string 6 to string 1, fret 24).
constexpr std::uint32_t kHighestCandidate = 50;
// How much stronger a candidate with factors in the full-row bins must be than the best lower one.
constexpr float kHighTierDominance = 30.0f;

} // namespace

float NoteDetector::maxFrequency_Hz()
{
    return kMinFrequency_Hz * std::pow(2.0f, 81.0f / 12.0f);
}

NoteDetector::NoteDetector(float sampleRate_Hz, const DetectionConfig& config)
    : sampleRate_Hz_(sampleRate_Hz), skipLength_(config.samplesToSkipAfterOnset),
      noteToNoiseRatioThreshold_(config.noteToNoiseRatioThreshold),
      variableQ_(kMinFrequency_Hz, maxFrequency_Hz(), sampleRate_Hz),
      noteBuffer_(variableQ_.fftLength(), 0.0f), binMagnitudes_(variableQ_.binCount(), 0.0f),
      onsetDetector_(sampleRate_Hz, kOnsetFrameExponent, config.overlapDenominator,
                     config.amplitudeAcceptanceThreshold, config.adaptiveThresholdOffset,
                     config.smoothingWindowSize, config.pastMklMeanUpdateRate)
{
    variableQ_.setKernel(variableQ_.buildKernel());
    skipLength_ = std::min<std::uint64_t>(skipLength_, noteBuffer_.size() - 1);
}

bool NoteDetector::update(SampleRingBuffer& ring)
{
    onsetSeen_ = false;
    const auto available = static_cast<std::uint64_t>(ring.available());
    if (available == 0)
        return false;
    if (available >= noteBuffer_.size()) {
        // Fallen behind by a whole buffer: start over on fresh samples.
        restart();
        ring.discardAll();
        return false;
    }

    const DetectorState previousState = currentState_;
    const std::uint64_t count = std::min<std::uint64_t>(available, noteBuffer_.size() - noteFill_);
    ring.read(noteBuffer_.data() + noteFill_, count);
    taken_ += count;
    // Whoever filled the ring, one broken sample must not poison the onset detector's state.
    cleanSamples({noteBuffer_.data() + noteFill_, count});
    const std::uint64_t position = noteFill_;
    noteFill_ += count;

    std::uint64_t lookBackStart = 0;
    feedOnsetDetector(position, lookBackStart);

    if (currentState_ == DetectorState::WarmingUp &&
        onsetDetector_.historyCount() >= onsetDetector_.smoothingWindow())
        currentState_ = DetectorState::Listening;

    if (onsetSeen_) {
        onsetSample_ = taken_ - noteFill_ + lookBackStart;
        if (lookBackStart > 0)
            dropFront(lookBackStart);
        skipPending_ = true;
        currentState_ = DetectorState::Collecting;
    } else if (currentState_ != DetectorState::Collecting) {
        noteFill_ = 0;
    }

    if (skipPending_ && noteFill_ >= skipLength_) {
        dropFront(skipLength_);
        skipPending_ = false;
    }

    if (noteFill_ == noteBuffer_.size()) {
        variableQ_.transform(noteBuffer_, binMagnitudes_);
        noteFill_ = 0;
        const std::optional<DetectedNote> detected = noteFromSpectrum(binMagnitudes_);
        if (!detected) {
            currentState_ = DetectorState::Listening;
        } else {
            currentState_ = DetectorState::NoteDetected;
            note_ = heardNote(detected->frequency_Hz, detected->confidence, onsetSample_, sampleRate_Hz_);
            return true;
        }
    }
    return previousState != currentState_;
}

void NoteDetector::restart()
{
    onsetDetector_.reset();
    currentState_ = DetectorState::WarmingUp;
    noteFill_ = 0;
    skipPending_ = false;
}

void NoteDetector::feedOnsetDetector(std::uint64_t position, std::uint64_t& lookBackStart)
{
    SampleFrame& frame = onsetDetector_.frame();
    const std::uint64_t delay =
        static_cast<std::uint64_t>(onsetDetector_.hop()) * ((onsetDetector_.smoothingWindow() + 1) / 2);
    std::uint64_t missing = frame.length() - frame.fill();
    while (noteFill_ - position >= missing) {
        frame.fill(noteBuffer_.data() + position, missing);
        position += missing;
        if (onsetDetector_.process()) {
            onsetSeen_ = true;
            lookBackStart = position > delay ? position - delay : 0;
        }
        missing = frame.length() - frame.fill();
    }
    frame.fill(noteBuffer_.data() + position, noteFill_ - position);
}

void NoteDetector::dropFront(std::uint64_t count)
{
    std::copy(noteBuffer_.begin() + static_cast<std::ptrdiff_t>(count),
              noteBuffer_.begin() + static_cast<std::ptrdiff_t>(noteFill_), noteBuffer_.begin());
    noteFill_ -= count;
}

std::optional<DetectedNote> NoteDetector::noteFromSpectrum(std::span<const float> spectrum) const
{
    const auto bins = static_cast<std::uint32_t>(spectrum.size());
    if (bins <= kTwelfth)
        return std::nullopt;
    // Bins from fullRowStart up come from full-length kernel rows, which also pick up the bright
    // partials of the attack. Judge candidates whose three factors lie below them as before, and
    // let a higher candidate win only when it clearly dominates.
    const std::uint32_t fullRowStart = std::min(variableQ_.firstFullRowBin(), bins);
    const std::uint32_t lastCandidate = std::min(kHighestCandidate, bins - 1 - kTwelfth);
    const auto strongest = [&spectrum](std::uint32_t from, std::uint32_t to, std::uint32_t& bin) {
        float best = 0.0f;
        bin = from;
        for (std::uint32_t i = from; i <= to; ++i) {
            const float product = spectrum[i] * spectrum[i + kOctave] * spectrum[i + kTwelfth];
            if (product > best) {
                best = product;
                bin = i;
            }
        }
        return best;
    };

    std::uint32_t m = 0;
    float lowBest = 0.0f;
    const bool hasLowTier = fullRowStart > kTwelfth;
    const std::uint32_t lastLow = hasLowTier ? std::min(fullRowStart - 1 - kTwelfth, lastCandidate) : 0;
    if (hasLowTier)
        lowBest = strongest(0, lastLow, m);
    const std::uint32_t firstHigh = hasLowTier ? lastLow + 1 : 0;
    if (firstHigh <= lastCandidate) {
        std::uint32_t high = 0;
        const float highBest = strongest(firstHigh, lastCandidate, high);
        if (highBest > kHighTierDominance * lowBest)
            m = high;
    }

    float total = 0.0f;
    for (std::uint32_t k = 0; k < fullRowStart; ++k)
        total += spectrum[k];
    const float harmonic = spectrum[m] + spectrum[m + kOctave] + spectrum[m + kTwelfth];
    if (total < kSilentTotal || harmonic / total < noteToNoiseRatioThreshold_)
        return std::nullopt;
    const auto midi = static_cast<std::int32_t>(kLowestMidiNote + static_cast<int>(m));
    return heardNote(pitchOf_Hz(midi), std::min(1.0f, harmonic / total), 0, sampleRate_Hz_);
}

} // namespace detection
