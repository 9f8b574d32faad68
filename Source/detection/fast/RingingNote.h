#pragma once

#include "detection/fast/Comb.h"
#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/HarmonicChecks.h"
#include "detection/fast/MeasuredStretch.h"
#include "detection/fast/PitchEstimate.h"
#include "detection/fast/SampleHistory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace detection {

// What still rang just before a pluck's attack: its pitch and partials, measured once per onset,
// and what they tell about the stretch after the attack. A new note can hide under it (the comb
// takes it out), share its period (a note on one of its harmonics), or be it again.
class RingingNote {
public:
    RingingNote(const FastDetectionTuning& tuning, float sampleRate_Hz, float highest_Hz);

    // Forgets the last measurement: the next onset measures again.
    void forget() { measured_ = false; }
    bool measured() const { return measured_; }
    // Measures what sounds over `length` samples before the attack: the last note, named or not;
    // when it is not clear, named_Hz (0 for none). scratch holds at least length samples.
    void measure(const SampleHistory& history, std::uint64_t attack, std::size_t length, float named_Hz,
                 PitchEstimate& pitch, std::span<float> scratch);

    float frequency_Hz() const { return ringing_Hz_; }
    // The length of the stretch it was measured on.
    std::size_t length() const { return length_; }
    // Whether a pitch is the ringing note's, to the same-note tolerance.
    bool isNote(float frequency_Hz) const;
    // Whether a pitch is the ringing note's or one of its harmonics.
    bool onHarmonic(float frequency_Hz, const HarmonicChecks& checks) const;
    // Whether a pitch is the ringing note's, one of its harmonics, or one whose harmonic it is.
    bool harmonicWith(float frequency_Hz, const HarmonicChecks& checks) const;
    // Whether it still sounds at the attack: the input just before held a fair share of level.
    bool stillRings(float level, const SampleHistory& history, std::uint64_t attack) const;
    // Writes the stretch from `from` on through a comb that cancels every harmonic of the ringing
    // note; returns the RMS the comb leaves of the ringing note alone just before the attack.
    float comb(const SampleHistory& history, std::uint64_t attack, std::uint64_t from, std::span<float> out);
    // The comb last applied.
    const Comb& lastComb() const { return comb_; }
    // The pitch that many times higher when the attack raised only every 2nd, 3rd or 4th partial
    // (a new note whose partials all fall on the ringing note's); else frequency_Hz.
    float aboveNote(float frequency_Hz, float measured_Hz, const MeasuredStretch& spectrum) const;
    // The pitch of a new note on one of its harmonics, whose partials rose while the others
    // faded; 0 for none.
    float noteOnHarmonic(const MeasuredStretch& spectrum) const;
    // Whether a pitch is ruled by it once the stretch found it again: at or below it, on one of
    // its harmonics, or an octave below the measured pitch.
    bool rules(float frequency_Hz, float measured_Hz, const HarmonicChecks& checks) const;
    // The power of its first partials in the stretch against just before the attack, at most 1.
    float change(const MeasuredStretch& spectrum) const;
    // Whether its waveform broke at the attack while its level held, as when the same string is
    // plucked again; false while too few samples after the attack are taken to tell.
    bool restarted(const SampleHistory& history, std::uint64_t attack) const;

    static constexpr std::size_t kPartials = 17;
    static constexpr std::size_t kAveragedPartials = 8;
    // The windows whose median match is the ringing note's own.
    static constexpr std::size_t kBaselineWindows = 9;

private:
    std::size_t samplesOf(float duration_s) const;
    bool canTellRestart(const SampleHistory& history, std::uint64_t attack) const;
    float restartLag() const;
    float matchAt(const SampleHistory& history, std::uint64_t from, float lag) const;
    float ownMatch(const SampleHistory& history, std::uint64_t from, std::uint64_t to, float lag) const;

    FastDetectionTuning tuning_;
    float sampleRate_Hz_;
    float highest_Hz_;
    bool measured_ = false;
    float ringing_Hz_ = 0.0f;
    std::size_t length_ = 0;
    // The power of its partials just before the attack, by harmonic number.
    std::array<float, kPartials> partials_{};
    Comb comb_;
};

} // namespace detection
