/*
 * Turns the training engine's state at each step of a drill into history records, tied together by
 * the id that begin stores and that found and finished require.
 */
#include "ui/pages/DrillRecorder.h"

#include "detection/NoteNamer.h"
#include "settings/SelectionFile.h"
#include "theory/Notes.h"
#include "training/TrainingEngine.h"

namespace ui {

DrillRecorder::DrillRecorder(history::PracticeHistory* practice, WallNow now)
    : practice_(practice), now_(std::move(now))
{
}

void DrillRecorder::begin(const training::TrainingEngine& engine)
{
    // Forgets the previous drill first, so an early return below leaves no old id for found to
    // write to.
    drillId_.reset();
    if (practice_ == nullptr || !engine.running()) {
        return;
    }
    const training::TrainingConfig& config = engine.config();
    history::DrillStart drill;
    drill.startedAt = now_();
    drill.mode = config.mode;
    drill.selection = settings::selectionText(config.selection);
    drill.notesPerSession = engine.notesPerSession();
    drill.detector = std::string(detection::detectorKindText(config.detector));
    drillId_ = practice_->beginDrill(drill);
}

void DrillRecorder::targetShown()
{
    // Must run before found for each target, as found copies this time into the record.
    shownAt_ = now_();
}

void DrillRecorder::found(const training::TrainingEngine& engine, std::int32_t stringIndex)
{
    if (!drillId_) {
        return;
    }
    history::FoundTarget target;
    target.midiNote = engine.targetNote();
    target.stringIndex = stringIndex;
    target.shownAt = shownAt_;
    target.foundAt = now_();
    target.firstTry = engine.firstTry();
    // The engine keeps wrong answers as MIDI notes; the history gets their names.
    for (const std::int32_t heard : engine.wrongNotes()) {
        target.wrongNames.push_back(theory::midiNoteName(heard));
    }
    target.response_s = engine.lastResponseSeconds();
    practice_->recordTarget(*drillId_, target);
}

void DrillRecorder::finished(const training::TrainingEngine& engine)
{
    if (!drillId_) {
        return;
    }
    practice_->endDrill(
        *drillId_, history::DrillEnd{engine.firstTryCorrect(), engine.answered(), engine.sessionSeconds()});
    // A later found or a second finished then does nothing.
    drillId_.reset();
}

} // namespace ui
