#pragma once

#include "detection/FundamentalFilter.h"
#include "detection/MovingAverage.h"
#include "detection/fast/PeriodEstimator.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// The lowest and highest reference A4 the tuner takes, and the usual one.
inline constexpr float kLowestA4_Hz = 430.0f;
inline constexpr float kHighestA4_Hz = 450.0f;
inline constexpr float kStandardA4_Hz = 440.0f;

// The equal-tempered note nearest a frequency above 0 Hz against a reference A4 (MIDI 69), and
// how far off it the frequency lies, -50 to +50 cents.
struct TunedNote {
    std::int32_t midi = 0;
    float cents = 0.0f;
};
TunedNote tunedNoteOf(float frequency_Hz, float a4_Hz);

// What the tracker counts as a note, with a reason for each value.
struct PitchTrackerSettings {
    // A quarter tone under a detuned low D (drop D) and over the 24th fret of the high E.
    float lowest_Hz = 70.0f;
    float highest_Hz = 1400.0f;
    // The newest stretch measured: three periods of the low E and short enough to follow a bend.
    float window_ms = 42.0f;
    // Below this NSDF clarity the stretch is noise or the pluck's scrape, not a ringing note.
    float clearest = 0.85f;
    // The first NSDF peak within this share of the highest is the period (McLeod's constant, as
    // the fast detector takes it).
    float peakShare = 0.9f;
    // Amplitude (not power) peak under which the input is taken as silence: -50 dBFS.
    float quietestPeak = 0.00316f;
    // A reading an octave above a note read steadily this long, with the peak risen by less than
    // newPluckRise (an amplitude ratio, 3 dB), is the same string whose fundamental faded, not a
    // new pluck an octave up.
    float steadyFor_s = 0.15f;
    float newPluckRise = 1.41f;
    // The period is then measured again on the first partial alone, under a low-pass this many
    // times the note's fundamental (a ratio of frequencies): a stiff string's upper partials lie
    // sharp of its harmonics and pull a period measured on all of them up by several cents.
    float fundamentalCutoff = 1.3f;
    // The low-pass starts at rest this many of the note's periods before the stretch measured,
    // so that its own ringing in has died away (by some 40 dB) when the stretch begins.
    float filterLeadIn_periods = 4.0f;
    // The first partial alone rings as a sine; under this NSDF clarity it is buried in noise
    // (a weak fundamental under the pickup, the attack) and tells nothing of the note.
    float fundamentalClarity = 0.99f;
    // The first partial alone, weak beside the others (or under a codec's noise), shakes by
    // several cents from one stretch to the next, while its offset from the reading of all
    // partials (the string's stiffness) holds as long as the note rings. So the offset is averaged
    // over this long and the steady reading of all partials is shown shifted by it: a peg turned
    // moves both readings alike and is followed at once.
    float fundamentalOffsetSpan_ms = 50.0f;
};

// The pitch of a note while it rings, measured on the newest stretch of samples each time it is
// asked, for the tuner: the NSDF of all partials finds the note (and its octave) and follows it
// steadily, and the NSDF of its first partial alone tells how far that reading lies from the
// fundamental. Main thread only.
class PitchTracker {
public:
    struct Reading {
        // 0 when no clear note rings.
        float frequency_Hz = 0.0f;
        float clarity = 0.0f;
        // The stretch's amplitude peak.
        float peak = 0.0f;
    };

    explicit PitchTracker(float sampleRate_Hz, const PitchTrackerSettings& settings = {});

    // Appends samples; only the newest window's worth (and the low-pass's lead-in) are kept.
    void push(std::span<const float> samples);
    // Forgets what was pushed (and the last reading), so the next reading comes from what
    // follows only.
    void clear();
    // The pitch of the newest window; nothing until a whole window has arrived.
    Reading measure();

    std::size_t windowSize() const { return windowSize_; }

private:
    // The frequency of the first partial of a note whose NSDF of all partials read frequency_Hz:
    // that reading shifted by the offset of the first partial alone, averaged while the note
    // rings; newNote forgets the offset. frequency_Hz itself until that partial rings as a sine.
    float onFundamental(float frequency_Hz, bool newNote);

    PitchTrackerSettings settings_;
    float sampleRate_Hz_;
    std::size_t windowSize_;
    PeriodEstimator estimator_;
    PeriodEstimator fundamentalEstimator_;
    FundamentalFilter filter_;
    // The newest samples, oldest first: the window and the low-pass's lead-in before it;
    // filled_ of them are real.
    std::vector<float> history_;
    std::vector<float> filtered_;
    std::size_t filled_ = 0;
    // The last reading's frequency (0 after none) and its stretch's peak; the samples pushed
    // since readings began to agree with it.
    float last_Hz_ = 0.0f;
    float lastPeak_ = 0.0f;
    std::size_t steadySamples_ = 0;
    // The samples pushed since the last reading.
    std::size_t sinceReading_ = 0;
    // The offset of the first partial from the reading of all partials (octaves) while the note
    // rings; empty until that partial rings as a sine.
    MovingAverage fundamentalOffset_;
};

} // namespace detection
