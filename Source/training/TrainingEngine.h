#pragma once

#include "audio/AudioConsumer.h"
#include "audio/BlockWake.h"
#include "audio/LockedSynth.h"
#include "audio/SoundFontSynth.h"
#include "detection/DetectedNote.h"
#include "detection/DetectionConfig.h"
#include "detection/NoteNamer.h"
#include "detection/common/SampleRingBuffer.h"
#include "theory/Fretboard.h"
#include "theory/NoteSelection.h"
#include "training/Cadence.h"
#include "training/CadencePlayer.h"
#include "training/DrillStep.h"
#include "training/NoteShuffler.h"
#include "training/TrainingMode.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace training {

enum class TrainingPhase : std::int32_t { Idle = 0, Prompt = 1, Listen = 2, Correct = 4 };

struct TrainingConfig {
    static constexpr std::int32_t kDefaultNotesPerSession = 20;

    TrainingMode mode = TrainingMode::Fretboard;
    bool playReferenceNote = true;
    bool showDegrees = false;
    bool restrictStrings = false;
    theory::NoteSelection selection;
    // The strings' open notes: a selection's strings and frets sound these notes plus the fret.
    theory::Tuning tuning = theory::standardTuning();
    // The detector the session listens with, made at its start.
    detection::DetectorKind detector = detection::DetectorKind::Standard;
    // Weak notes' weights (at least 1; see NoteShuffler::setNotes); empty: every note alike.
    std::map<std::int32_t, double> noteWeights;
    // Targets asked in this order instead of dealt from the selection (the due positions' notes, most
    // overdue first); the drill then ends after them, or after notesPerSession if that comes first.
    std::vector<std::int32_t> order;
    // The drill's length: detection.ini's [Session] NotesPerSession.
    std::int32_t notesPerSession = kDefaultNotesPerSession;
};

// How the engine tells a pluck that answers the target from a note that rang on from before it.
struct AnswerTiming {
    // A detector may place an onset a little before the pluck: the fast one by up to its attack
    // search's block (under 2 ms measured), the standard one at the start of the update the pluck
    // came in, never before the samples waiting when the target appeared. The note before was
    // plucked at least its time to be named (over 20 ms) before the target appeared.
    double onsetTolerance_s = 0.01;
    // An unmuted string rings for about this long: a wrong name of a note found right so lately
    // is far likelier that string heard again (through chorus, reverb, a beat with the notes
    // after it) than a new pluck of it.
    double ringsOn_s = 5.0;
};

// The exercise: deals targets from a selection, sounds them, judges the notes the detector
// hears, counts and times. Everything runs on the main thread except capture and
// renderReference, which the audio callback calls.
class TrainingEngine : public audio::AudioConsumer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int32_t kPeakHistorySize = 1024;
    static constexpr std::int32_t kPeakBlockSize = 256;
    static constexpr std::int32_t kRenderFrames = 512;
    // Captured samples are cleaned this many at a time (a callback block is 512).
    static constexpr std::int32_t kCleanBlockSize = 1024;

    // synth is AppCore's, and outlives the engine.
    TrainingEngine(audio::LockedSynth& synth, double sampleRate_Hz, const detection::DetectionConfig& config);
    ~TrainingEngine() override;
    TrainingEngine(const TrainingEngine&) = delete;
    TrainingEngine& operator=(const TrainingEngine&) = delete;

    void setSampleRate(double sampleRate_Hz);
    void setPresetIndex(std::int32_t index) { presetIndex_ = index; }

    // Starts a drill and shows its first target; a step without anything when it did not start.
    DrillStep start(const TrainingConfig& config);
    void stop();
    void togglePause();
    void replayReference();
    // Every 50 ms: the detector hears what came, Prompt becomes Listen, a found target is followed
    // by the next.
    DrillStep tick();
    // On a pass the block wake woke: a detector that updates at the block hears what came and a
    // note it names is judged at once, without waiting for the tick.
    DrillStep hearBlocks();
    // Judges a heard note against the target by number (the same MIDI note: pitch class and
    // octave), whatever its cents; tick and hearBlocks do it while listening.
    DrillStep judge(const detection::DetectedNote& heard);

    // Replaces the steady clock, so tests can let time pass without waiting.
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

    void playReference(std::int32_t midiNote);
    void stopReference();

    // When a listener takes what was queued: at the tick, or as each audio block arrives (the
    // block wake then wakes the main loop for every block).
    enum class ListenAt : std::int32_t { Tick = 0, Block = 1 };
    // While no drill runs, the input is queued for the tuner; starting a drill ends it. False
    // while a drill runs.
    bool startListening(ListenAt at = ListenAt::Tick);
    void stopListening();
    bool listening() const { return listening_.load(std::memory_order_acquire); }
    // What was queued since the last call, in place of samples' contents.
    void takeListened(std::vector<float>& samples);

    // Audio thread: level meter always, detection queue while a session runs unpaused.
    void capture(const float* samples, std::int32_t count) override;
    // Audio thread: adds the sounding reference note onto left and right.
    void renderReference(float* left, float* right, std::int32_t count) override;

    // Raised on the main thread, once by each call above whose step has something in it (see
    // DrillStep::happened), with the step the call returns; optional.
    std::function<void(const DrillStep&)> stepped;

    TrainingPhase phase() const { return phase_; }
    bool running() const { return running_.load(std::memory_order_acquire); }
    bool paused() const { return paused_.load(std::memory_order_acquire); }
    bool referenceSounding() const { return referenceSounding_.load(std::memory_order_acquire); }
    const TrainingConfig& config() const { return config_; }
    std::int32_t targetNote() const { return targetNote_; }
    const std::string& targetName() const { return targetName_; }
    std::int32_t firstTryCorrect() const { return firstTryCorrect_; }
    std::int32_t answered() const { return answered_; }
    std::int32_t streak() const { return streak_; }
    // The current drill's length: its config's notes per session, or fewer for a shorter order;
    // an "every place" drill asks all of its note's places.
    std::int32_t notesPerSession() const;
    // The string an "every place" drill names for the current target; -1 in the other drills.
    std::int32_t targetString() const { return targetString_; }
    // A degree drill is sounding the key before the current target; nothing is judged meanwhile.
    bool settingKey() const { return cadence_.state() == CadencePlayer::State::Playing; }
    double responseSecondsTotal() const { return responseSecondsTotal_; }
    // The current target's: the notes (MIDI) heard before it was found, in order, and whether
    // none was.
    const std::vector<std::int32_t>& wrongNotes() const { return wrongNotes_; }
    bool firstTry() const { return !missedCurrent_; }
    // The last found target's time from being shown to being found, pauses left out.
    double lastResponseSeconds() const { return lastResponseSeconds_; }
    double sessionSeconds() const { return sessionSeconds_; }
    float sampleRate() const { return sampleRate_Hz_; }
    std::int32_t presetIndex() const { return presetIndex_; }
    const detection::DetectionConfig& detectionConfig() const { return detectionConfig_; }
    // Main thread: what waits for detection (reader side of the ring).
    const detection::SampleRingBuffer& sampleRing() const { return ring_; }
    // What the main loop watches to hear blocks as they arrive (see hearBlocks).
    const audio::BlockWake& blockWake() const { return blockWake_; }

    // Level meter, read on the main thread: load peakCount (acquire) once, then copy slots.
    const std::array<float, kPeakHistorySize>& peakHistory() const { return peakHistory_; }
    std::int32_t peakCount() const { return peakCount_.load(std::memory_order_acquire); }
    // The newest min(peakCount, 1024, count) peaks, oldest first.
    std::vector<float> latestPeaks(std::int32_t count) const;

private:
    DrillStep stepNow() const;
    // Completes the step with the score and raises stepped.
    DrillStep deliver(DrillStep& step);
    void listen(DrillStep& step);
    void judge(const detection::DetectedNote& heard, DrillStep& step);
    bool isTarget(const detection::DetectedNote& heard) const;
    // Whether the note's pluck began after the target was shown (within the onset tolerance).
    bool answersTarget(const detection::DetectedNote& heard) const;
    // What the detector hears from now on may answer the target; what it heard before may not.
    void answerFromNow();
    // Whether the note was found right within the time a string rings on.
    bool ringsOn(const detection::DetectedNote& heard) const;
    void rememberFound(std::int32_t midi);
    void nextTarget(DrillStep& step);
    // The places of one note name, dealt in turn, when the drill is an "every place" one.
    void planEveryPlace();
    // Sounds the key while it lasts, then the degree, from which the answer is timed.
    void tickCadence();
    void applyCadence(const CadencePlayer::Change& change);
    bool isAnswer(const std::string& detectedName) const;
    Clock::duration activeTime() const;
    void measureLevel(const float* samples, std::int32_t count);
    void resetRingWhileWriterIsOff();

    // AppCore's synthesizer; each of its calls takes its lock.
    audio::LockedSynth& synth_;
    float sampleRate_Hz_;
    std::int32_t presetIndex_ = 0;
    detection::DetectionConfig detectionConfig_;

    // Audio thread writes, main thread reads; lock-free (single producer, single consumer).
    detection::SampleRingBuffer ring_;
    // Audio thread only.
    float runningPeak_ = 0.0f;
    std::int32_t blockFill_ = 0;
    // Audio thread writes a slot before advancing peakCount_ (release); main thread reads.
    std::array<float, kPeakHistorySize> peakHistory_{};
    std::atomic<std::int32_t> peakCount_{0};
    // Audio thread signals it after writing a block into the ring, main thread takes it.
    audio::BlockWake blockWake_;
    // Main thread writes at start and startListening, audio thread reads; lock-free: the
    // session's detector updates at the block, or the listener takes every block, so capture
    // wakes the main loop for each one.
    std::atomic<bool> wakeAtBlocks_{false};
    // Audio thread only: the block being captured, cleaned.
    std::array<float, kCleanBlockSize> cleaned_{};
    // Audio thread only, filled under the synth's lock.
    std::array<float, 2 * kRenderFrames> renderBuffer_{};

    std::unique_ptr<detection::NoteNamer> detector_;
    TrainingPhase phase_ = TrainingPhase::Idle;
    // Audio thread sets it around capture's check-and-write (seq_cst, paired with the
    // flags below), so the main thread can wait out a write that began before the flags changed.
    std::atomic<bool> capturing_{false};
    // Main thread writes, audio thread reads; lock-free.
    std::atomic<bool> running_{false};
    // Main thread writes, audio thread reads; lock-free.
    std::atomic<bool> paused_{false};
    // Main thread writes, audio thread reads; lock-free: the tuner reads the ring.
    std::atomic<bool> listening_{false};
    // Main thread writes (with the note on/off, under the synth's lock), audio thread reads.
    std::atomic<bool> referenceSounding_{false};
    TrainingConfig config_;
    std::string targetName_;
    std::int32_t targetNote_ = 0;
    NoteShuffler shuffler_;
    // Deals the note names of "every place" drills, so that one drill after another goes
    // through all of them before a name comes again.
    NoteShuffler noteNames_;
    // The current "every place" drill's targets in order; empty in the other drills.
    std::vector<theory::Position> places_;
    std::int32_t targetString_ = -1;
    const CadenceTiming cadenceTiming_{};
    const AnswerTiming answerTiming_{};
    // The detector's sample count when the current target was shown (or its degree sounded, or
    // the drill resumed): a note whose onset came before it rings on from before and is no answer.
    std::uint64_t answersFrom_ = 0;
    // The notes found right lately (as heard, and when), which may still ring.
    struct FoundNote {
        std::int32_t midi = 0;
        Clock::time_point at{};
    };
    std::vector<FoundNote> foundLately_;
    CadencePlayer cadence_;
    std::int32_t firstTryCorrect_ = 0;
    std::int32_t answered_ = 0;
    std::int32_t streak_ = 0;
    bool missedCurrent_ = false;
    std::vector<std::int32_t> wrongNotes_;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
    Clock::time_point sessionStart_{};
    Clock::time_point pauseStart_{};
    Clock::duration pausedTotal_{};
    // The current target's response is timed from targetShownAt_ (active time); shownAt_ is
    // when it was shown.
    Clock::duration targetShownAt_{};
    Clock::time_point shownAt_{};
    double responseSecondsTotal_ = 0.0;
    double lastResponseSeconds_ = 0.0;
    double sessionSeconds_ = 0.0;
};

} // namespace training
