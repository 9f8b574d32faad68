/*
 * Turns the training engine's steps into rows of the practice history. begin adds the drill's row
 * and notes one moment on both the wall clock and the engine's clock; record then adds targets and
 * results under that row's id. The id is held only from a successful begin until a finished step,
 * and without it record does nothing.
 */
#include "history/DrillSession.h"

#include "detection/NoteNamer.h"
#include "theory/Notes.h"
#include "training/TrainingEngine.h"

namespace history {

DrillSession::DrillSession(PracticeHistory* practice, WallNow now) : practice_(practice), now_(std::move(now))
{
}

void DrillSession::begin(const training::TrainingEngine& engine, const training::DrillStep& first,
                         const std::string& selection)
{
    // Dropping the old id first keeps later steps out of an earlier drill, even when this call
    // returns early.
    drillId_.reset();
    if (practice_ == nullptr || !engine.running()) {
        return;
    }
    const training::TrainingConfig& config = engine.config();
    startedAt_ = now_();
    engineStartedAt_ = first.at;
    DrillStart drill;
    drill.startedAt = startedAt_;
    drill.mode = config.mode;
    drill.selection = selection;
    drill.notesPerSession = engine.notesPerSession();
    drill.detector = std::string(detection::detectorKindText(config.detector));
    // Stays empty when the row could not be written, which turns off record for this drill.
    drillId_ = practice_->beginDrill(drill);
}

void DrillSession::record(const training::DrillStep& step, std::int32_t stringIndex)
{
    if (!drillId_) {
        return;
    }
    if (step.found) {
        const training::DrillStep::Found& found = *step.found;
        FoundTarget target;
        target.midiNote = found.target.midiNote;
        target.stringIndex = stringIndex;
        target.shownAt = wallTimeOf(found.target.shownAt);
        target.foundAt = wallTimeOf(step.at);
        target.firstTry = found.firstTry;
        for (const std::int32_t heard : found.wrongNotes) {
            target.wrongNames.push_back(theory::midiNoteName(heard));
        }
        target.response_s = found.response_s;
        practice_->recordTarget(*drillId_, target);
    }
    // Comes after the target, because one step may carry both and the id is cleared here.
    if (step.finished) {
        practice_->endDrill(
            *drillId_, DrillEnd{step.score.firstTryCorrect, step.score.answered, step.finished->session_s});
        drillId_.reset();
    }
}

WallClock::time_point DrillSession::wallTimeOf(training::DrillStep::Clock::time_point engineTime) const
{
    // With a start at 12:00:00 and a first step at engine time 5 s, engine time 8.5 s becomes
    // 12:00:03.5.
    return startedAt_ + std::chrono::duration_cast<WallClock::duration>(engineTime - engineStartedAt_);
}

} // namespace history
