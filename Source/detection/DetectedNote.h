#pragma once

#include <cstdint>

namespace detection {

// A note a detector heard, as a value: the training engine judges it by number, and only where
// a note is shown (the page, the CSV export, fretquill-detect) is it given a name.
struct DetectedNote {
    // The nearest equal-tempered note (A4 = 440 Hz is MIDI 69).
    std::int32_t midi = 0;
    float frequency_Hz = 0.0f;
    // How far frequency_Hz lies from midi's own pitch, -50 to +50.
    float cents = 0.0f;
    // 0 to 1, each detector by its own measure (so not comparable between them): the fast one
    // gives the NSDF's clarity at the period it chose, the standard one the share of the spectrum
    // in the note's three harmonic bins.
    float confidence = 0.0f;
    // Where the pluck began: the detector's count of samples taken since it was made (a restart
    // does not reset it), and the same in seconds.
    std::uint64_t onsetSample = 0;
    double onset_s = 0.0;
};

// The note nearest a frequency above 0 Hz, with its cents off that note's pitch, heard with a
// confidence from a pluck that began at onsetSample.
DetectedNote heardNote(float frequency_Hz, float confidence, std::uint64_t onsetSample, float sampleRate_Hz);

// The equal-tempered pitch of a MIDI note.
float pitchOf_Hz(std::int32_t midi);

} // namespace detection
