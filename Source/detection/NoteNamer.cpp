/*
 * Maps detector kinds to their texts and back, and builds the detector for a kind. Whatever is not
 * Fast is treated as the standard one.
 */
#include "detection/NoteNamer.h"

#include "detection/fast/FastNoteDetector.h"
#include "detection/standard/NoteDetector.h"

namespace detection {

std::string_view detectorKindText(DetectorKind kind)
{
    return kind == DetectorKind::Fast ? "fast" : "standard";
}

std::optional<DetectorKind> parseDetectorKind(std::string_view text)
{
    // Comparing against detectorKindText keeps both directions in step. The match is exact, case
    // included, and a kind left out of this list cannot be parsed.
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        if (text == detectorKindText(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

bool updatesAtTheBlock(DetectorKind kind)
{
    return kind == DetectorKind::Fast;
}

std::unique_ptr<NoteNamer> makeNoteNamer(DetectorKind kind, float sampleRate_Hz,
                                         const DetectionConfig& config)
{
    if (kind == DetectorKind::Fast) {
        return std::make_unique<FastNoteDetector>(sampleRate_Hz, config);
    }
    return std::make_unique<NoteDetector>(sampleRate_Hz, config);
}

} // namespace detection
