#pragma once

#include "detection/DetectedNote.h"
#include "detection/DetectionConfig.h"
#include "detection/FluxOnset.h"
#include "detection/NoteNamer.h"
#include "detection/PeriodEstimator.h"
#include "detection/SampleRingBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// Names a pluck from its first few periods, within a few blocks of the pluck, at any input
// level: a spectral-flux onset that adapts to the input's noise floor starts a note, and the
// NSDF period of the stretch after the string settled names it as soon as that stretch covers
// six periods of the note (two of the lowest string at most). While a named note rings, it also
// looks under it every 40 ms for a soft pluck whose onset it hid. Everything is allocated at
// construction.
class FastNoteDetector : public NoteNamer {
public:
    // Takes the detection configuration as the standard detector does; none of its keys tunes
    // this one, whose thresholds all follow the input's own level.
    FastNoteDetector(float sampleRate_Hz, const DetectionConfig& config);

    bool update(SampleRingBuffer& ring) override;
    // Listens afresh from the samples that come next.
    void restart() override;
    DetectorState state() const override { return state_; }
    const DetectedNote& note() const override { return note_; }
    bool onsetInLastUpdate() const override { return onsetSeen_; }
    std::size_t samplesToName() const override { return giveUpAfter_; }

private:
    void take(SampleRingBuffer& ring, std::size_t count);
    void copyOut(std::uint64_t from, std::span<float> out) const;
    void runOnsets();
    void startCollecting();
    void startLook();
    bool risingAtNewest() const;
    // A stretch of captured samples.
    struct Stretch {
        std::uint64_t from;
        std::size_t length;
    };
    // The note of the pluck since the onset, or -1 while it is not clear yet.
    int noteOfPluck();
    int noteWhileSettling(Stretch firstStretch, std::uint64_t settled, bool faint);
    int noteOfBoth(Stretch firstStretch, Stretch settledStretch, bool firstAsked, bool faint);
    Stretch firstAfter(std::uint64_t start) const;
    Stretch newestSince(std::uint64_t start) const;
    float levelOf(Stretch stretch) const;
    int noteOfStretch(Stretch heard);
    float levelBetween(std::uint64_t from, std::uint64_t to) const;
    // What of the comb's colouring a stretch's spectrum undoes: none, what it weakened, or all.
    enum class Colouring { Kept, WeakenedRaised, Undone };
    float clearFrequency(std::span<const float> stretch, float minimumClarity, bool combed,
                         Colouring colouring);
    void measureRinging();
    float aboveRingingNote(float frequency_Hz, std::size_t length) const;
    bool isRingingNote(float frequency_Hz) const;
    float noteOnRingingHarmonic() const;
    bool previousStillRings(float level) const;
    float withoutPreviousNote(std::uint64_t from, std::span<float> out);
    float combGain(float frequency_Hz) const;
    bool ruledByRinging(float frequency_Hz) const;
    bool onRingingHarmonic(float frequency_Hz) const;
    bool harmonicWithRinging(float frequency_Hz) const;
    float withHarmonicChecks(float frequency_Hz, bool combed, bool twelfthAsked) const;
    float noiseNear(float frequency_Hz) const;
    void prepareStretchSpectrum(bool combed, Colouring colouring);
    float powerOverNoise(float frequency_Hz) const;
    bool partialsStandOut(float frequency_Hz, bool combed) const;
    bool partialsRose(float frequency_Hz, int needed) const;
    float ringingChange() const;
    bool isRepeat(int note) const;
    std::uint64_t attackIn(std::uint64_t from, std::uint64_t to) const;

    float sampleRate_Hz_;
    FluxOnset onset_;
    PeriodEstimator period_;
    // Captured samples, the newest last, as a circular buffer of a power-of-two length.
    std::vector<float> history_;
    std::vector<float> frame_;
    std::vector<float> stretch_;
    std::vector<float> stretchNoise_;
    std::vector<float> stretchWeight_;
    // What noise leaves of a periodic stretch's NSDF (1 without noise), and the length of the
    // stretch last measured.
    float noiseScale_ = 1.0f;
    std::size_t stretchLength_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t nextFrameEnd_;
    std::uint64_t onsetAt_ = 0;
    // The samples taken when the last note was named.
    std::uint64_t namedAt_ = 0;
    std::size_t attackSkip_;
    std::size_t settleSkip_;
    std::size_t neededStretch_;
    std::size_t clearStretch_;
    // The longest stretch the collection under way measures, and the length of the stretch
    // before its attack that the ringing note was measured on.
    std::size_t stretchLimit_;
    std::size_t ringingLength_ = 0;
    std::size_t lookAfter_;
    std::size_t lookBack_;
    std::size_t lookTail_;
    std::size_t lookEvery_;
    // The samples taken when the collection under way was last judged.
    std::uint64_t lookedAt_ = 0;
    std::size_t leastLookSpan_;
    std::size_t newestRise_;
    std::size_t giveUpAfter_;
    std::size_t overrun_;
    DetectorState state_ = DetectorState::Listening;
    bool onsetSeen_ = false;
    bool onsetRose_ = false;
    // The onset was heard only as a rise over a whole frame (a soft pluck).
    bool onsetWide_ = false;
    // The onset came while the last named note was current.
    bool onsetAfterName_ = false;
    // Its attack came before the last note was named: that name already heard this pluck, begun
    // after an earlier onset (a noise's swell just before it).
    bool attackHeardWhenNamed_ = false;
    // The stretch since the onset found the ringing note again, not a new one.
    bool repeatSeen_ = false;
    // Since then a louder stretch came: the next pluck's, not this one's.
    bool laterPluck_ = false;
    // The collection under way is judged as a look under the ringing note: one started without
    // an onset, or a soft onset's whose partials did not rise over what rang before it.
    bool looking_ = false;
    // A look found the ringing note faded: no more looks until the next onset.
    bool looksOver_ = false;
    // The new note the look found on its last tick, or -1.
    int lookedNote_ = -1;
    // The level of the stretch last measured.
    float stretchLevel_ = 0.0f;
    // The last note named, while it may still ring; -1 before the first.
    int lastNote_ = -1;
    // The pitch of the stretch last measured, and of the last note named.
    float frequency_Hz_ = 0.0f;
    float namedFrequency_Hz_ = 0.0f;
    // The NSDF's pitch and clarity of the stretch last measured, before the octave and twelfth checks.
    float measured_Hz_ = 0.0f;
    float clarity_ = 0.0f;
    // The pitch of what rang just before the last onset (0 for nothing clear), once measured.
    float ringing_Hz_ = 0.0f;
    bool ringingMeasured_ = false;
    // The power of the ringing note's partials just before the attack, by harmonic number.
    static constexpr std::size_t kRingingPartials = 17;
    std::array<float, kRingingPartials> ringingPartials_{};
    float combKept_ = 1.0f;
    DetectedNote note_;
};

} // namespace detection
