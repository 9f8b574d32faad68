#pragma once

#include "detection/DetectedNote.h"
#include "detection/DetectionConfig.h"
#include "detection/NoteNamer.h"
#include "detection/common/SampleRingBuffer.h"
#include "detection/fast/FastDetectionTuning.h"
#include "detection/fast/FluxOnset.h"
#include "detection/fast/HarmonicChecks.h"
#include "detection/fast/PitchEstimate.h"
#include "detection/fast/RingingNote.h"
#include "detection/fast/SampleHistory.h"
#include "detection/fast/StretchChoice.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// Names a pluck from its first few periods, within a few audio blocks of the pluck, at any input
// level. A pipeline of stages: a spectral-flux onset that adapts to the input's noise floor
// starts a note (FluxOnset); the stretches after its attack are chosen (StretchChoice); what
// still rang before it is modelled and combed out (RingingNote); the NSDF pitch of a stretch is
// measured (PitchEstimate) and checked for octave and twelfth slips and for partials that stand
// out (HarmonicChecks); and this tracker decides, update by update, when a pitch is a new note.
// While a named note rings, it also looks under it every lookEvery_s for a soft pluck whose onset
// it hid.
// Everything is allocated at construction; docs/detection.md tells the whole story.
class FastNoteDetector : public NoteNamer {
public:
    // Tuned by config.fast alone; the standard detector's keys do not apply.
    FastNoteDetector(float sampleRate_Hz, const DetectionConfig& config);

    bool update(SampleRingBuffer& ring) override;
    // Listens afresh from the samples that come next.
    void restart() override;
    DetectorState state() const override;
    const DetectedNote& note() const override { return note_; }
    bool onsetInLastUpdate() const override { return onsetSeen_; }
    std::size_t samplesToName() const override { return giveUpAfter_; }
    std::uint64_t samplesTaken() const override { return history_.taken(); }

private:
    // Where the tracker is: listening for an onset; collecting a pluck since its onset, or
    // looking under the named note for one that made no onset (each either before or after the
    // stretch found the ringing note again); or holding a named note, with looks under it still
    // to come or over until the next onset (a look found it faded).
    enum class Phase {
        Listening,
        Collecting,
        CollectingRepeat,
        Looking,
        LookingRepeat,
        Named,
        NamedLooksOver,
    };
    // How the onset under collection was heard.
    struct OnsetTraits {
        // Louder than the frames before its attack: a new pluck, not a change of colour.
        bool rose = false;
        // Heard only as a rise over a whole frame (a soft pluck).
        bool wide = false;
        // Came while the last named note was current.
        bool afterName = false;
        // Its attack came before the last note was named: that name already heard this pluck.
        bool heardWhenNamed = false;
    };
    // The last note named, while it may still ring.
    struct NamedNote {
        int midiNote = -1;
        float frequency_Hz = 0.0f;
        // The attack it was named from, and the samples taken when it was named.
        std::uint64_t onsetSample = 0;
        std::uint64_t namedAtSample = 0;
    };
    // The note a stretch (or the pluck) holds, or -1 while it is not clear.
    struct Heard {
        int note = -1;
        float frequency_Hz = 0.0f;
        // A louder stretch since the ringing note was found again: the next pluck's, not this one's.
        bool laterPluck = false;
        // The NSDF's clarity at the period it chose.
        float clarity = 0.0f;
        // Two stretches of this update found the same note.
        bool agreed = false;
    };

    bool collecting() const;
    bool looking() const { return phase_ == Phase::Looking || phase_ == Phase::LookingRepeat; }
    bool repeatSeen() const { return phase_ == Phase::CollectingRepeat || phase_ == Phase::LookingRepeat; }
    bool named() const { return phase_ == Phase::Named || phase_ == Phase::NamedLooksOver; }
    void runOnsets();
    void startCollecting(Phase phase);
    void startLook();
    bool risingAtNewest() const;
    std::uint64_t attackIn(std::uint64_t from, std::uint64_t to) const;
    Heard noteOfPluck();
    Heard noteWhileSettling(Stretch firstStretch, std::uint64_t settled, bool faint);
    Heard noteOfBoth(Stretch firstStretch, Stretch settledStretch, bool firstAsked, bool faint);
    Heard noteOfStretch(Stretch heard);
    bool agree(const Heard& a, const Heard& b) const;
    float pitchOf(std::span<const float> stretch, float clarity, float noiseScale, const Comb* comb,
                  Colouring colouring);
    bool partialsRose(float frequency_Hz, int needed) const;
    bool isRepeat(int note) const;
    bool replucked() const;
    Stretch newestSince(std::uint64_t start) const;

    FastDetectionTuning tuning_;
    float sampleRate_Hz_;
    FluxOnset onset_;
    PitchEstimate pitch_;
    HarmonicChecks checks_;
    RingingNote ringing_;
    StretchChoice choice_;
    SampleHistory history_;
    std::vector<float> frame_;
    std::vector<float> stretch_;
    std::size_t lookAfter_;
    std::size_t lookBack_;
    std::size_t lookTail_;
    std::size_t leastLookSpan_;
    std::size_t lookEvery_;
    std::size_t newestRise_;
    std::size_t giveUpAfter_;
    std::size_t overrun_;
    // The longest stretch the collection under way measures.
    std::size_t stretchLimit_;
    std::uint64_t nextFrameEnd_;
    std::uint64_t onsetAt_ = 0;
    Phase phase_ = Phase::Listening;
    OnsetTraits onsetTraits_;
    bool onsetSeen_ = false;
    // The new note the look found on its last tick, or -1.
    int lookedNote_ = -1;
    // The level of the newest stretch last measured.
    float stretchLevel_ = 0.0f;
    // The NSDF's pitch of the stretch last measured clearly, before the octave and twelfth checks.
    float measured_Hz_ = 0.0f;
    // The samples taken when the collection under way was last judged.
    std::uint64_t judgedAt_ = 0;
    // The NSDF's clarity of the stretch last measured clearly.
    float clarity_ = 0.0f;
    NamedNote named_;
    DetectedNote note_;
};

} // namespace detection
