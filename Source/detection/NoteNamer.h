#pragma once

#include "detection/DetectedNote.h"
#include "detection/DetectionConfig.h"
#include "detection/common/SampleRingBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace detection {

enum class DetectorState : std::int32_t {
    WarmingUp = 0,    // the onset detector has not filled its smoothing window yet
    Listening = 1,    // ready; nothing collected, or the last collection was rejected
    Collecting = 2,   // an onset was seen; samples are being collected
    NoteDetected = 3, // the last collection was accepted; note() holds the note
};

// The detectors the user can choose between; Standard is the default.
enum class DetectorKind : std::int32_t { Standard = 0, Fast = 1 };

// "standard" or "fast", as settings.ini and fretquill-detect spell them.
std::string_view detectorKindText(DetectorKind kind);
// The kind a text names, exactly as detectorKindText spells it; nothing for any other text.
std::optional<DetectorKind> parseDetectorKind(std::string_view text);

// Whether a detector of this kind is updated at every audio block as it arrives (the fast one,
// which names a note as soon as its estimate is stable), or at the 50 ms tick (the standard one,
// whose collection takes a third of a second anyway).
bool updatesAtTheBlock(DetectorKind kind);

// Hears plucked notes in the captured samples, one update at a time (at the tick or at the
// block, see updatesAtTheBlock). A training session makes a new one at its start.
class NoteNamer {
public:
    virtual ~NoteNamer() = default;

    // Drains the ring (main thread side). True when a note was accepted in this
    // call, otherwise whether the state changed; NoteDetected is only ever entered by
    // accepting a note, or by going back to the note already named without a new one.
    virtual bool update(SampleRingBuffer& ring) = 0;
    // The input was interrupted (a pause): forgets the collection under way and the input's
    // past, so that what rings on is never taken for a pluck; the last name stays.
    virtual void restart() = 0;
    virtual DetectorState state() const = 0;
    // The last note accepted; a default value before the first.
    virtual const DetectedNote& note() const = 0;
    // Whether the last update saw an onset (for tools that show them).
    virtual bool onsetInLastUpdate() const = 0;
    // The most audio after an onset that the detector may need before it names the note.
    virtual std::size_t samplesToName() const = 0;
    // The samples taken from the ring since the detector was made (those it drops on falling
    // behind not counted): the count a note's onsetSample is measured in.
    virtual std::uint64_t samplesTaken() const = 0;
};

std::unique_ptr<NoteNamer> makeNoteNamer(DetectorKind kind, float sampleRate_Hz,
                                         const DetectionConfig& config);

} // namespace detection
