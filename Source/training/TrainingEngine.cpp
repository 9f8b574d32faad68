/*
 * Runs an ear and fretboard drill: it picks a target note, may sound it, and compares it with what
 * the detector names from captured audio. The audio thread enters through capture, which queues
 * cleaned samples in ring_, and through renderReference. The main thread drains the ring in tick
 * or hearBlocks, where listen passes a named note to judge and nextTarget moves on after a right
 * one. Atomic flags tell capture when to queue, and they are switched off before the ring is
 * reset. Each pass fills one DrillStep, which deliver completes with the score once the engine's
 * state is settled.
 */
#include "training/TrainingEngine.h"

#include "detection/common/CleanSample.h"
#include "theory/Notes.h"
#include "training/DegreeAnswer.h"
#include "training/EveryPlace.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <thread>

namespace training {

namespace {

constexpr float kFullVelocity = 1.0f;

double toSeconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The fast detector names notes down to the tuning's lowest open string (D2 in drop D). In standard
// tuning its floor stays at E2, below which a soft E2 under a ringing note, measured flat, would
// be named D#2.
detection::DetectionConfig heardDown(detection::DetectionConfig config, const theory::Tuning& tuning)
{
    // With open notes from 38 up, a floor of 40 drops to 38; with 40 as the lowest open note it
    // stays at 40. The floor is never raised, even for a higher tuning.
    const int lowest = *std::min_element(tuning.openNotes.begin(), tuning.openNotes.end());
    config.fast.lowestNote = std::min(config.fast.lowestNote, lowest);
    return config;
}

} // namespace

TrainingEngine::TrainingEngine(audio::LockedSynth& synth, double sampleRate_Hz,
                               const detection::DetectionConfig& config)
    : synth_(synth), sampleRate_Hz_(static_cast<float>(sampleRate_Hz)), detectionConfig_(config)
{
}

TrainingEngine::~TrainingEngine()
{
    // The synth outlives the engine, so notes still sounding have to be released here.
    stop();
}

// Does not rebuild a running drill's detector: start passes the rate on when it makes the next
// one.
void TrainingEngine::setSampleRate(double sampleRate_Hz)
{
    sampleRate_Hz_ = static_cast<float>(sampleRate_Hz);
}

DrillStep TrainingEngine::start(const TrainingConfig& config)
{
    // Taken first so that a refused start still returns a step with the time and the current
    // score, and the drill in progress is left untouched.
    DrillStep step = stepNow();
    if (running()) {
        return deliver(step);
    }
    const auto notes = config.selection.notes(config.tuning);
    if (notes.empty()) {
        return deliver(step);
    }
    config_ = config;
    // The new config has to be in config_ before planEveryPlace and nextTarget, which read it from
    // there.
    shuffler_.setNotes({notes.begin(), notes.end()}, config.noteWeights);
    planEveryPlace();

    // With running_ already false, clearing listening_ turns the writer off, which the reset
    // requires. Setting running_ before the reset would let capture write while the indices are
    // zeroed.
    listening_.store(false);
    resetRingWhileWriterIsOff();
    running_.store(true);
    paused_.store(false);

    firstTryCorrect_ = answered_ = streak_ = 0;
    missedCurrent_ = false;
    foundLately_.clear();
    sessionStart_ = step.at;
    pausedTotal_ = targetShownAt_ = Clock::duration::zero();
    responseSecondsTotal_ = sessionSeconds_ = lastResponseSeconds_ = 0.0;
    // Must exist before nextTarget, which takes the mark for valid answers from the detector's
    // sample count.
    detector_ = detection::makeNoteNamer(config_.detector, sampleRate_Hz_,
                                         heardDown(detectionConfig_, config_.tuning));
    // Replaces whatever wake setting a listener left behind.
    wakeAtBlocks_.store(detection::updatesAtTheBlock(config_.detector), std::memory_order_release);
    nextTarget(step);
    return deliver(step);
}

DrillStep TrainingEngine::stepNow() const
{
    DrillStep step;
    step.at = now_();
    return step;
}

DrillStep TrainingEngine::deliver(DrillStep& step)
{
    step.score = {firstTryCorrect_, answered_, streak_};
    // Called last, so a handler that queries the engine sees the state after the step, including
    // running() already false when the drill has finished.
    if (step.happened() && stepped) {
        stepped(step);
    }
    return step;
}

void TrainingEngine::planEveryPlace()
{
    places_.clear();
    // An explicit order takes precedence over the mode. With places_ left empty, nextTarget and
    // notesPerSession fall back to the order or the shuffler.
    if (config_.mode != TrainingMode::EveryPlace || !config_.order.empty()) {
        return;
    }
    const std::vector<int> names = noteNamesOf(config_.selection, config_.tuning);
    // The same names keep the deck, so the next drill does not ask the name this one asked.
    if (noteNames_.notes() != names) {
        noteNames_.setNotes(names);
    }
    places_ = everyPlaceOf(config_.selection, config_.tuning, noteNames_.next());
}

std::int32_t TrainingEngine::notesPerSession() const
{
    // Six places give 6 whatever the config says. Otherwise an order of 5 with 20 notes per
    // session gives 5, and an order of 30 gives 20. The result never exceeds the list in use,
    // which keeps nextTarget's index in range.
    if (!places_.empty()) {
        return static_cast<std::int32_t>(places_.size());
    }
    const auto ordered = static_cast<std::int32_t>(config_.order.size());
    return ordered > 0 ? std::min(ordered, config_.notesPerSession) : config_.notesPerSession;
}

// Leaves the score and the detector in place, so the counts can still be read afterwards; start
// resets them.
void TrainingEngine::stop()
{
    stopReference();
    running_.store(false);
    paused_.store(false);
    phase_ = TrainingPhase::Idle;
}

void TrainingEngine::togglePause()
{
    if (paused()) {
        // Done while paused_ is still true, because that is what keeps capture from writing to the
        // ring. Clearing the flag first would break the reset's precondition.
        resetRingWhileWriterIsOff();
        // What rings now was plucked before the pause or during it: only a new pluck answers.
        if (detector_ != nullptr) {
            detector_->restart();
            answerFromNow();
        }
        if (paused_.exchange(false)) {
            // Pausing at 10 s and resuming at 25 s adds 15 s, which activeTime subtracts from then
            // on.
            pausedTotal_ += now_() - pauseStart_;
        }
    } else if (running()) {
        if (!paused_.exchange(true)) {
            pauseStart_ = now_();
        }
    }
}

void TrainingEngine::replayReference()
{
    const bool wantsReference = isHeardMode(config_.mode) || config_.playReferenceNote;
    const bool awaitingAnswer =
        (phase_ == TrainingPhase::Prompt || phase_ == TrainingPhase::Listen) && !settingKey();
    // Not replayed while the key is sounding, since tickCadence sounds the target itself when the
    // cadence ends.
    if (running() && !paused() && wantsReference && awaitingAnswer) {
        playReference(targetNote_);
    }
}

DrillStep TrainingEngine::tick()
{
    DrillStep step = stepNow();
    if (!running() || paused() || detector_ == nullptr) {
        return deliver(step);
    }
    // Returning here keeps the phase at Prompt for the whole cadence, so judging cannot begin
    // before the degree has sounded.
    if (settingKey()) {
        tickCadence();
        return deliver(step);
    }
    listen(step);
    // Comes after listen, so the first tick on a new target drains the ring without judging, and
    // the next one can judge.
    if (phase_ == TrainingPhase::Prompt) {
        phase_ = TrainingPhase::Listen;
    }
    // Also picks up a target found through the public judge, which leaves the phase at Correct.
    // After the last target the phase is Idle, so nothing more is dealt.
    if (phase_ == TrainingPhase::Correct) {
        nextTarget(step);
    }
    return deliver(step);
}

DrillStep TrainingEngine::hearBlocks()
{
    DrillStep step = stepNow();
    // The cadence is left to tick, which advances it and drains the ring meanwhile.
    if (!running() || paused() || detector_ == nullptr || settingKey() ||
        !detection::updatesAtTheBlock(config_.detector)) {
        return deliver(step);
    }
    listen(step);
    // Only the tick turns Prompt into Listen, so a target is never judged on the pass that showed it.
    if (phase_ == TrainingPhase::Correct) {
        nextTarget(step);
    }
    return deliver(step);
}

void TrainingEngine::listen(DrillStep& step)
{
    const detection::DetectorState before = detector_->state();
    // Runs in every phase, because the ring has to be drained even when the result is ignored. The
    // state is read on both sides of it to notice a collection that ended without a note.
    const bool changed = detector_->update(ring_);
    const detection::DetectorState after = detector_->state();
    if (phase_ != TrainingPhase::Listen) {
        return;
    }
    if (changed && after == detection::DetectorState::NoteDetected) {
        const detection::DetectedNote& heard = detector_->note();
        // A note plucked before the target, or a wrong name of one just found, rings on: drained,
        // but neither right nor wrong.
        if (answersTarget(heard) && (isTarget(heard) || !ringsOn(heard))) {
            // judge raises answered_ only for a right note, so the comparison tells whether to
            // remember this one as found.
            const std::int32_t answeredBefore = answered_;
            judge(heard, step);
            if (answered_ > answeredBefore) {
                rememberFound(heard.midi);
            }
        }
    } else if (before == detection::DetectorState::Collecting &&
               after == detection::DetectorState::Listening) {
        // The collection was rejected: the peaks since its onset are at most samplesToName old.
        const auto blocks = static_cast<std::int32_t>(detector_->samplesToName() / kPeakBlockSize) + 2;
        const std::vector<float> peaks = latestPeaks(blocks);
        step.verdict = DrillStep::Verdict::UnclearPluck;
        step.unclearPeak = peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
    }
}

// Outside degree drills the octave counts: with target 40, a heard 52 is wrong.
bool TrainingEngine::isTarget(const detection::DetectedNote& heard) const
{
    if (config_.mode == TrainingMode::DegreesByEar) {
        return answersDegree(config_.selection, config_.tuning, targetNote_, heard.midi);
    }
    return heard.midi == targetNote_;
}

bool TrainingEngine::answersTarget(const detection::DetectedNote& heard) const
{
    const auto tolerance = static_cast<std::uint64_t>(answerTiming_.onsetTolerance_s * sampleRate_Hz_);
    // At 48000 Hz the tolerance is 480 samples: with answersFrom_ at 96000, an onset at 95600
    // counts and one at 95500 does not. It is added to the onset because subtracting it from a
    // small unsigned answersFrom_ would wrap around.
    return heard.onsetSample + tolerance >= answersFrom_;
}

// Measured on the wall clock, not in active time, since a string keeps fading during a pause.
// listen asks this only about notes that are not the target, so a repeated target can still be
// answered.
bool TrainingEngine::ringsOn(const detection::DetectedNote& heard) const
{
    const Clock::time_point now = now_();
    return std::any_of(foundLately_.begin(), foundLately_.end(), [&](const FoundNote& found) {
        return found.midi == heard.midi && toSeconds(now - found.at) < answerTiming_.ringsOn_s;
    });
}

void TrainingEngine::rememberFound(std::int32_t midi)
{
    const Clock::time_point now = now_();
    // Dropping the same note and the expired ones keeps at most one entry per note, carrying its
    // latest time.
    std::erase_if(foundLately_, [&](const FoundNote& found) {
        return found.midi == midi || toSeconds(now - found.at) >= answerTiming_.ringsOn_s;
    });
    foundLately_.push_back({midi, now});
}

void TrainingEngine::answerFromNow()
{
    // Samples still waiting in the ring were captured before this moment, so they count as old:
    // 96000 taken and 512 waiting put the mark at 96512. Requires a detector, and is called after
    // any restart.
    answersFrom_ = detector_->samplesTaken() + static_cast<std::uint64_t>(ring_.available());
}

void TrainingEngine::nextTarget(DrillStep& step)
{
    // The number of targets found doubles as the index of the next one. judge ends the drill at
    // notesPerSession, before the index can run past places_ or the order.
    const auto index = static_cast<std::size_t>(answered_);
    targetString_ = places_.empty() ? -1 : places_[index].stringIndex;
    const int note = !places_.empty()        ? places_[index].note
                     : config_.order.empty() ? shuffler_.next()
                                             : config_.order[index];
    // The same note again (on another string) would be found by the pluck still ringing.
    if (answered_ > 0 && note == targetNote_ && detector_ != nullptr) {
        detector_->restart();
    }
    if (detector_ != nullptr) {
        answerFromNow();
    }
    targetNote_ = note;
    targetName_ = theory::midiNoteName(note);
    missedCurrent_ = false;
    wrongNotes_.clear();
    targetShownAt_ = activeTime();
    shownAt_ = now_();
    step.shown = DrillStep::Target{note, targetString_, shownAt_};
    phase_ = TrainingPhase::Prompt;
    if (config_.mode == TrainingMode::DegreesByEar) {
        cadence_.begin(cadenceFor(config_.selection, cadenceTiming_), activeTime());
        // Advanced at once so the cadence can begin in this pass instead of at the next tick.
        applyCadence(cadence_.advance(activeTime()));
    } else if (config_.mode == TrainingMode::Ear || config_.playReferenceNote) {
        playReference(note);
    }
}

void TrainingEngine::tickCadence()
{
    // Drained but not judged: what the detector hears now is the key.
    detector_->update(ring_);
    applyCadence(cadence_.advance(activeTime()));
    // Reached once per cadence, because tick comes here only while it is playing. The detector
    // forgets the key, and the response time restarts so that the cadence is not counted in it;
    // shownAt_ keeps the moment the target was displayed.
    if (cadence_.state() == CadencePlayer::State::Finished) {
        detector_->restart();
        answerFromNow();
        targetShownAt_ = activeTime();
        playReference(targetNote_);
    }
}

void TrainingEngine::applyCadence(const CadencePlayer::Change& change)
{
    if (change.release.empty() && change.sound.empty()) {
        return;
    }
    synth_.locked([&](audio::SoundFontSynth& synth) {
        // Releases go first: a note shared by two successive chords is struck again, whereas the
        // opposite order would cut it off.
        for (const int note : change.release) {
            synth.noteOff(note);
        }
        for (const int note : change.sound) {
            synth.noteOn(presetIndex_, note, cadenceTiming_.velocity);
        }
        if (!change.sound.empty()) {
            referenceSounding_.store(true, std::memory_order_release);
        }
    });
}

// Judges without looking at the phase or the onset; those checks belong to listen.
DrillStep TrainingEngine::judge(const detection::DetectedNote& heard)
{
    DrillStep step = stepNow();
    judge(heard, step);
    return deliver(step);
}

void TrainingEngine::judge(const detection::DetectedNote& heard, DrillStep& step)
{
    step.heard = heard;
    // A wrong note leaves the target in place, so several can pile up. Hearing 45 and then the
    // target 40 gives answered 1, streak 0, no first-try credit and wrongNotes_ holding 45.
    if (!isTarget(heard)) {
        streak_ = 0;
        missedCurrent_ = true;
        wrongNotes_.push_back(heard.midi);
        step.verdict = DrillStep::Verdict::Wrong;
        return;
    }

    if (!missedCurrent_) {
        ++firstTryCorrect_;
        ++streak_;
    }
    ++answered_;
    // Read once, so the last response and the session length end at the same instant.
    const Clock::duration elapsed = activeTime();
    lastResponseSeconds_ = toSeconds(elapsed - targetShownAt_);
    responseSecondsTotal_ += lastResponseSeconds_;
    phase_ = TrainingPhase::Correct;
    // Must precede nextTarget, because the note to release is looked up through targetNote_.
    stopReference();
    step.verdict = DrillStep::Verdict::Correct;
    // wrongNotes_ and the first-try flag are captured here, before nextTarget clears them.
    step.found = DrillStep::Found{
        {targetNote_, targetString_, shownAt_}, firstTry(), wrongNotes_, lastResponseSeconds_};
    if (answered_ >= notesPerSession()) {
        sessionSeconds_ = toSeconds(elapsed);
        stopReference();
        running_.store(false);
        paused_.store(false);
        phase_ = TrainingPhase::Idle;
        // answered_ is at least 1 at this point, so the mean is defined: 50 s over 20 targets
        // gives 2.5 s.
        step.finished = DrillStep::Finish{sessionSeconds_, responseSecondsTotal_ / answered_};
    }
}

TrainingEngine::Clock::duration TrainingEngine::activeTime() const
{
    // While paused, time stands still at pauseStart_. In a drill begun at 0 s and paused from 10 s
    // to 25 s, the clock reading 30 s gives 15 s of active time.
    const Clock::time_point end = paused() ? pauseStart_ : now_();
    return end - pausedTotal_ - sessionStart_;
}

void TrainingEngine::playReference(std::int32_t midiNote)
{
    synth_.locked([&](audio::SoundFontSynth& synth) {
        synth.noteOn(presetIndex_, midiNote, kFullVelocity);
        // Set under the same lock as the note-on, so stopReference cannot clear the flag between
        // the two.
        referenceSounding_.store(true, std::memory_order_release);
    });
}

void TrainingEngine::stopReference()
{
    // Cancelled even when nothing is sounding, so that a cadence in progress cannot sound further
    // notes on later ticks.
    const std::vector<int> keyNotes = cadence_.cancel();
    if (!referenceSounding()) {
        return;
    }
    synth_.locked([&](audio::SoundFontSynth& synth) {
        for (const int note : keyNotes) {
            synth.noteOff(note);
        }
        synth.noteOff(targetNote_);
        referenceSounding_.store(false, std::memory_order_release);
    });
}

bool TrainingEngine::startListening(ListenAt at)
{
    if (running()) {
        return false;
    }
    // Stored even when already listening, so a caller can switch between tick and block without
    // losing queued samples.
    wakeAtBlocks_.store(at == ListenAt::Block, std::memory_order_release);
    if (!listening()) {
        // Comes before listening_ is set: the writer must still be off while the ring is emptied.
        resetRingWhileWriterIsOff();
        listening_.store(true);
    }
    return true;
}

void TrainingEngine::stopListening()
{
    listening_.store(false);
    // A drill's detector keeps the wakes it started with.
    if (!running()) {
        wakeAtBlocks_.store(false, std::memory_order_release);
    }
}

void TrainingEngine::takeListened(std::vector<float>& samples)
{
    // Empty when not listening, so a running drill's samples are left for its detector. Samples
    // that arrive after the size is taken wait for the next call.
    samples.resize(listening() ? static_cast<std::size_t>(ring_.available()) : 0);
    ring_.read(samples.data(), samples.size());
}

void TrainingEngine::capture(const float* samples, std::int32_t count)
{
    // A faulty driver, plugin or client can send a broken sample: the meter and the detector
    // only ever see it cleaned.
    for (std::int32_t offset = 0; offset < count; offset += kCleanBlockSize) {
        const std::int32_t piece = std::min(count - offset, kCleanBlockSize);
        std::transform(samples + offset, samples + offset + piece, cleaned_.begin(), detection::cleanSample);
        measureLevel(cleaned_.data(), piece);
        // Must be raised before the flags are loaded. Either this call sees the new flags and does
        // not write, or the main thread sees capturing_ and waits.
        capturing_.store(true);
        const bool queued = (running_.load() && !paused_.load()) || listening_.load();
        if (queued) {
            ring_.write(cleaned_.data(), static_cast<std::size_t>(piece));
        }
        capturing_.store(false, std::memory_order_release);
        // Signals on the last piece only, giving one wake per callback, after its samples are in
        // the ring.
        if (queued && offset + piece == count && wakeAtBlocks_.load(std::memory_order_acquire)) {
            blockWake_.signal();
        }
    }
}

// Called with running false or paused true. A capture that saw the old flags may still be
// writing; once it is done, every later capture sees the new flags (sequentially consistent
// on both sides), so the indices can be zeroed without racing the writer.
void TrainingEngine::resetRingWhileWriterIsOff()
{
    while (capturing_.load()) {
        std::this_thread::yield();
    }
    ring_.reset();
}

void TrainingEngine::measureLevel(const float* samples, std::int32_t count)
{
    std::int32_t offset = 0;
    while (offset < count) {
        // Blocks span calls: with 200 samples already held, 512 new ones split into 56, 256 and
        // 200, completing two peaks and leaving 200 for the next call.
        const std::int32_t piece = std::min(count - offset, kPeakBlockSize - blockFill_);
        const auto [low, high] = std::minmax_element(samples + offset, samples + offset + piece);
        runningPeak_ = std::max({runningPeak_, std::fabs(*low), std::fabs(*high)});
        blockFill_ += piece;
        offset += piece;
        if (blockFill_ == kPeakBlockSize) {
            const auto slot = static_cast<std::uint32_t>(peakCount_.load(std::memory_order_relaxed));
            peakHistory_[slot % kPeakHistorySize] = runningPeak_;
            // Release order publishes the slot written above, so a reader that sees the new count
            // also sees its peak.
            peakCount_.store(static_cast<std::int32_t>(slot + 1u), std::memory_order_release);
            runningPeak_ = 0.0f;
            blockFill_ = 0;
        }
    }
}

void TrainingEngine::renderReference(float* left, float* right, std::int32_t count)
{
    // While paused the synth is not advanced from here, so the reference is silent during a pause.
    if (!referenceSounding_.load(std::memory_order_acquire) || !synth_.present() ||
        paused_.load(std::memory_order_acquire)) {
        return;
    }
    const std::int32_t frames = std::min(count, kRenderFrames);
    synth_.render(renderBuffer_.data(), frames);
    for (std::int32_t i = 0; i < frames; ++i) {
        // The synth's output is interleaved, left then right, and is added to what the buffers
        // already hold.
        left[i] += renderBuffer_[static_cast<std::size_t>(2 * i)];
        right[i] += renderBuffer_[static_cast<std::size_t>(2 * i + 1)];
    }
}

std::vector<float> TrainingEngine::latestPeaks(std::int32_t count) const
{
    // Loaded once, so the range stays fixed while the audio thread adds peaks. With 1500 peaks and
    // count 10, i runs from 1490 to 1499 and reads slots 466 to 475. A negative count gives an
    // empty result.
    const std::int32_t total = peakCount();
    const std::int32_t taken = std::min({total, kPeakHistorySize, std::max(count, 0)});
    std::vector<float> peaks;
    peaks.reserve(static_cast<std::size_t>(taken));
    for (std::int32_t i = total - taken; i < total; ++i) {
        peaks.push_back(peakHistory_[static_cast<std::size_t>(i % kPeakHistorySize)]);
    }
    return peaks;
}

} // namespace training
