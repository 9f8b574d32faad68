/*
 * Turns captured samples into note names, one tick at a time. Each update reads the ring into
 * noteBuffer and passes the new samples to the onset detector; an onset starts a collection, the
 * attack at its front is dropped, and once the buffer is full its spectrum is named. Outside a
 * collection the buffer is only scratch space, emptied within the tick. A further onset during a
 * collection moves its start, so the latest one decides what is named.
 */
#include "detection/NoteDetector.h"

#include "theory/Notes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLowestMidiNote = 40;
constexpr float kSilentTotal = 0.0001f;
// A candidate's harmonic product multiplies its bin, the octave and the octave plus fifth.
constexpr std::uint32_t kOctave = 12;
constexpr std::uint32_t kTwelfth = 19;

} // namespace

float NoteDetector::maxFrequency_Hz()
{
    return kMinFrequency_Hz * std::pow(2.0f, 79.0f / 12.0f);
}

NoteDetector::NoteDetector(float sampleRate_Hz, const DetectionConfig& config)
    : skipLength(config.samplesToSkipAfterOnset), noteToNoiseRatioThreshold(config.noteToNoiseRatioThreshold),
      variableQ(kMinFrequency_Hz, maxFrequency_Hz(), sampleRate_Hz), noteBuffer(variableQ.fftLength(), 0.0f),
      binMagnitudes(variableQ.binCount(), 0.0f),
      onsetDetector(kOnsetFrameExponent, config.overlapDenominator, config.amplitudeAcceptanceThreshold,
                    config.adaptiveThresholdOffset, config.smoothingWindowSize, config.pastMklMeanUpdateRate)
{
    variableQ.setKernel(variableQ.buildKernel());
    // noteFill never passes the buffer's size, so a skip longer than the buffer would never be
    // reached and the attack would stay in the analysed samples.
    skipLength = std::min<std::uint64_t>(skipLength, noteBuffer.size() - 1);
}

bool NoteDetector::update(SampleRingBuffer& ring)
{
    onsetSeen = false;
    const auto available = static_cast<std::uint64_t>(ring.available());
    if (available == 0)
        return false;
    if (available >= noteBuffer.size()) {
        // Fallen behind by a whole buffer: start over on fresh samples.
        onsetDetector.reset();
        currentState = DetectorState::WarmingUp;
        ring.discardAll();
        noteFill = 0;
        return false;
    }

    const DetectorState previousState = currentState;
    // What does not fit stays in the ring for the next tick. There is always room here, since a
    // full buffer is emptied as soon as it is analysed.
    const std::uint64_t count = std::min<std::uint64_t>(available, noteBuffer.size() - noteFill);
    ring.read(noteBuffer.data() + noteFill, count);
    const std::uint64_t position = noteFill;
    noteFill += count;

    std::uint64_t lookBackStart = 0;
    feedOnsetDetector(position, lookBackStart);

    if (currentState == DetectorState::WarmingUp &&
        onsetDetector.historyCount() >= onsetDetector.smoothingWindow())
        currentState = DetectorState::Listening;

    if (onsetSeen) {
        if (lookBackStart > 0)
            dropFront(lookBackStart);
        skipPending = true;
        currentState = DetectorState::Collecting;
    } else if (currentState != DetectorState::Collecting) {
        noteFill = 0;
    }

    // The skip may take several ticks to arrive; until then the attack's samples stay at the front
    // of the buffer.
    if (skipPending && noteFill >= skipLength) {
        dropFront(skipLength);
        skipPending = false;
    }

    if (noteFill == noteBuffer.size()) {
        variableQ.transform(noteBuffer, binMagnitudes);
        noteFill = 0;
        std::string detected = nameFromSpectrum(binMagnitudes);
        if (detected.empty()) {
            currentState = DetectorState::Listening;
        } else {
            currentState = DetectorState::NoteDetected;
            name = std::move(detected);
            return true;
        }
    }
    return previousState != currentState;
}

void NoteDetector::feedOnsetDetector(std::uint64_t position, std::uint64_t& lookBackStart)
{
    SampleFrame& frame = onsetDetector.frame();
    // The onset is placed this many samples before the end of the frame that reported it: a
    // smoothing window of 5 gives 3 hops. With less than that in the buffer, everything is kept.
    const std::uint64_t delay =
        static_cast<std::uint64_t>(onsetDetector.hop()) * ((onsetDetector.smoothingWindow() + 1) / 2);
    std::uint64_t missing = frame.length() - frame.fill();
    while (noteFill - position >= missing) {
        frame.fill(noteBuffer.data() + position, missing);
        position += missing;
        if (onsetDetector.process()) {
            onsetSeen = true;
            lookBackStart = position > delay ? position - delay : 0;
        }
        missing = frame.length() - frame.fill();
    }
    // The remainder is too short to complete a frame and waits there for the next tick's samples.
    frame.fill(noteBuffer.data() + position, noteFill - position);
}

void NoteDetector::dropFront(std::uint64_t count)
{
    std::copy(noteBuffer.begin() + static_cast<std::ptrdiff_t>(count),
              noteBuffer.begin() + static_cast<std::ptrdiff_t>(noteFill), noteBuffer.begin());
    noteFill -= count;
}

std::string NoteDetector::nameFromSpectrum(std::span<const float> spectrum) const
{
    const auto bins = static_cast<std::uint32_t>(spectrum.size());
    float best = 0.0f;
    std::uint32_t m = 0;
    for (std::uint32_t i = 0; i + kTwelfth < bins; ++i) {
        // A loud bin alone does not win: the product is zero when either of the other two is. On a
        // tie the lower bin stays.
        const float product = spectrum[i] * spectrum[i + kOctave] * spectrum[i + kTwelfth];
        if (product > best) {
            best = product;
            m = i;
        }
    }
    float total = 0.0f;
    for (float value : spectrum)
        total += value;
    const float harmonic = spectrum[m] + spectrum[m + kOctave] + spectrum[m + kTwelfth];
    // Silence is tested first, so the division never meets a zero total. Bins of 3, 2 and 1 in a
    // total of 10 give 0.6, which passes a threshold of 0.5.
    if (total < kSilentTotal || harmonic / total < noteToNoiseRatioThreshold)
        return {};
    return midiNoteName(kLowestMidiNote + static_cast<int>(m));
}
