/*
 * Converts between frequencies and equal-tempered MIDI notes by counting semitones from A4, in
 * double until the result is stored.
 */
#include "detection/DetectedNote.h"

#include <cmath>

namespace detection {

namespace {

constexpr double kA4_Hz = 440.0;
constexpr double kA4Midi = 69.0;

} // namespace

DetectedNote heardNote(float frequency_Hz, float confidence, std::uint64_t onsetSample, float sampleRate_Hz)
{
    const double semitones = kA4Midi + 12.0 * std::log2(frequency_Hz / kA4_Hz);
    DetectedNote note;
    note.midi = static_cast<std::int32_t>(std::lround(semitones));
    note.frequency_Hz = frequency_Hz;
    // What rounding left over, in hundredths of a semitone: 445 Hz is 69.196, so note 69 and about
    // +19.6 cents.
    note.cents = static_cast<float>(100.0 * (semitones - note.midi));
    note.confidence = confidence;
    note.onsetSample = onsetSample;
    note.onset_s = static_cast<double>(onsetSample) / sampleRate_Hz;
    return note;
}

float pitchOf_Hz(std::int32_t midi)
{
    return static_cast<float>(kA4_Hz * std::exp2((midi - kA4Midi) / 12.0));
}

} // namespace detection
