#pragma once

#include "detection/DetectedNote.h"
#include "history/DrillSession.h"
#include "history/PracticeHistory.h"
#include "theory/NoteSelection.h"
#include "training/DrillStep.h"
#include "training/TrainingEngine.h"
#include "training/TrainingMode.h"
#include "ui/framework/View.h"
#include "ui/markup/MiniFretboard.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace settings {
struct AppSettings;
}
namespace training {
class TrainingEngine;
}
namespace ui {

class Navigator;

// What the audio offers a drill. Every drill listens to the guitar, so only Open lets one start;
// the others are what the page says is missing.
enum class AudioInput { Open, OutputOnly, NoStream, ServerWentAway, DeviceWentAway };

// What the training page uses of the application: the stored options it starts from and keeps,
// the engine that runs drills, what the audio offers (no drill starts without an input), and the
// practice history.
struct TrainingParts {
    settings::AppSettings& settings;
    training::TrainingEngine* engine = nullptr;
    std::function<AudioInput()> audioInput;
    // Where drills are recorded and weak notes found; none keeps no record and finds none.
    history::PracticeHistory* history = nullptr;
    // Every drill's length (detection.ini's [Session] NotesPerSession).
    std::int32_t notesPerSession = training::TrainingConfig::kDefaultNotesPerSession;
};

// The page on which a drill is set up, run and scored. The training engine runs the drill;
// this view configures and starts it, stops it when the page is left, turns each of its steps
// into the texts of the page, and keeps the setup in the settings. Main thread only.
class TrainingView : public View {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // now is the clock of the feedback expiry and the no-signal wait; tests pass their own.
    TrainingView(Navigator& navigator, TrainingParts parts, Now now = Clock::now);
    ~TrainingView() override;

    void onShow(const Parameters& parameters) override;
    void onTick() override;
    bool onLeave() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;
    void onDestroy() override;

private:
    training::TrainingEngine* engine() const;
    AudioInput audioInput() const;
    // Sets "audio_ready" and "audio_problem", marking them only when they change.
    void showAudioInput(AudioInput input);
    bool degreePromptsApply() const;
    // The stored tuning and spelling, read afresh so a change on the settings page shows at once.
    const theory::Tuning& tuning() const;
    theory::Spelling spelling(const theory::NoteSelection& selection) const;
    void updateMiniFretboards();
    std::map<std::int32_t, double> weakNoteWeights(training::TrainingMode mode) const;

    void connectController();
    void disconnectController();
    // due: the positions of a due drill, in the order asked; empty: a drill of the selection.
    void start(const std::vector<history::DuePosition>& due = {});
    void startDue();
    void togglePause();
    void repeatNote();
    void onKey(const dom::Event& event);
    void chooseNotes();
    // The round's or the setup's texts, by whether a drill runs and is paused.
    void refresh();
    void refreshSelection();
    void clearFeedback();
    void restartNoSignalWait();
    // The line under the target that says why the last pluck was not taken; "" for none.
    void setWhyNotTaken(const std::string& text);
    // Steady input with no pluck in it (hum, a fan, a noisy cable) says "noise only".
    void updateNoiseOnly();
    std::string heardName(std::int32_t midi) const;

    // What the engine decided in a step, on the page and in the history.
    void onStep(const training::DrillStep& step);
    void showWrongNote(const detection::DetectedNote& heard);
    void showCorrect(const training::DrillStep::Found& found);
    void showScore(const training::DrillStep::Score& score);
    void showTarget(const training::DrillStep::Target& target);
    void showResults(const training::DrillStep::Score& score, const training::DrillStep::Finish& finish);

    // Per-tick work: each marks only what changed. The audio input is asked once per tick.
    void updateMeter(bool inputOpen);
    void updateSignal();
    void expireFeedback();

    void dirty(const char* name);
    template <typename T> void bind(dom::DataModelConstructor& constructor, const char* name, T& field);
    // Sets a bound variable, marking it only when its value changes.
    template <typename T, typename V> void put(T& field, V&& value);

    Navigator& navigator_;
    TrainingParts parts_;
    Now now_;

    // Each bound variable's name, by its field; filled by bindModel.
    std::map<const void*, const char*> names_;
    // Bound variables, in the order they are bound; once bound, the view sets them through put.
    std::string mode_ = "fretboard";
    bool playNote_ = false;
    bool showDegrees_ = false;
    bool restrictStrings_ = false;
    bool weakNotes_ = false;
    bool isChromatic_ = false;
    std::string selectionTitle_;
    std::string selectionDetails_;
    std::string selectionStatus_;
    std::string selectionRange_;
    bool hasNotes_ = true;
    std::string phase_ = "setup";
    std::string roundLabel_;
    std::string hint_;
    bool showNote_ = false;
    bool canRepeat_ = false;
    bool paused_ = false;
    std::string noteLetter_;
    std::string noteAccidental_;
    std::string noteOctave_;
    std::string stringLabel_;
    std::string stats_;
    std::int32_t flashPhase_ = 0;
    std::int32_t meterLevel_ = 0;
    // The input clipped within the last clipHold; the meter's clip mark and the warning show it.
    bool clipping_ = false;
    Clock::time_point clippedAt_{};
    bool audioReady_ = true;
    // Why audio_ready is false: "no-input", "no-stream", "server-gone" or "device-gone".
    std::string audioProblem_;
    bool noSignal_ = false;
    std::string feedbackKind_;
    std::string feedbackText_;
    std::string feedbackDetail_;
    std::string whyNotTaken_;
    std::string resultTitle_;
    std::string resultAccuracy_;
    std::string resultFirstTry_;
    std::string resultAverage_;
    std::string resultTotal_;
    std::string resultKind_;

    // A drill started from this view runs.
    bool running_ = false;
    // A drill finished; cleared when the page is shown again or a new drill starts.
    bool done_ = false;
    // The view's own copy, which the note picker edits through a pointer.
    theory::NoteSelection selection_;
    MiniFretboard miniSetup_;
    MiniFretboard miniRound_;

    Clock::time_point feedbackExpiry_{};
    std::vector<float> recentLevels_;
    bool signalSeen_ = false;
    Clock::time_point noSignalSince_{};
    // Chooses the string of the string prompt.
    std::mt19937 random_;
    // The string the current prompt names, -1 for none.
    std::int32_t promptString_ = -1;
    // The strings a due drill's prompts name, one per target in order (-1: none); empty otherwise.
    std::vector<std::int32_t> dueStrings_;
    history::DrillSession session_;
};

} // namespace ui
