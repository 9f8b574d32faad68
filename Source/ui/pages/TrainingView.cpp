#include "ui/pages/TrainingView.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "dom/Log.h"
#include "history/DueToday.h"
#include "history/PracticeHistory.h"
#include "settings/AppSettings.h"
#include "theory/Catalogue.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "training/Cadence.h"
#include "training/TrainingEngine.h"
#include "ui/framework/Navigator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace ui {

namespace {

constexpr auto feedbackDuration = std::chrono::milliseconds(1500);
constexpr auto noSignalWait = std::chrono::seconds(10);
// A block peak above this is a string being played rather than the noise floor.
constexpr float signalThreshold = 0.003f;
constexpr std::int32_t recentLevelCount = 6;
// A pluck whose block peaks stayed under this (-36 dBFS amplitude) is too quiet for the
// detectors to be sure of; a guitar at a usual interface gain peaks 25 dB higher.
constexpr float quietPluckPeak = 0.016f;
// Input whose block peaks over this long all stay above the noise floor and within this
// amplitude ratio (6 dB) of each other holds no pluck: every pluck dies away faster.
constexpr double noiseOnlyWindow_s = 1.0;
constexpr float steadyLevelRatio = 2.0f;
constexpr std::int32_t meterSegments = 8;
// A block peak at full scale is the input clipping (the interface's converter, or the trim);
// the mark stays long enough to be seen. The blocks checked cover more than a tick.
constexpr float clipPeak = 0.999f;
constexpr auto clipHold = std::chrono::seconds(2);
constexpr std::int32_t clipCheckCount = 16;
const std::string separator = " \u00B7 ";

template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

float largest(const std::vector<float>& levels)
{
    return levels.empty() ? 0.0f : *std::max_element(levels.begin(), levels.end());
}

const char* problemOf(AudioInput input)
{
    switch (input) {
    case AudioInput::Open:
        return "";
    case AudioInput::OutputOnly:
        return "no-input";
    case AudioInput::ServerWentAway:
        return "server-gone";
    case AudioInput::DeviceWentAway:
        return "device-gone";
    case AudioInput::NoStream:
        break;
    }
    return "no-stream";
}

// The same note twice in a row (on two strings) would be found at once by the note still ringing:
// the next position of another note moves up between them, the rest keeping their order.
void spreadRepeats(std::vector<history::DuePosition>& due)
{
    for (std::size_t i = 1; i < due.size(); ++i) {
        if (due[i].midiNote != due[i - 1].midiNote) {
            continue;
        }
        const auto other =
            std::find_if(due.begin() + static_cast<std::ptrdiff_t>(i), due.end(),
                         [&](const history::DuePosition& p) { return p.midiNote != due[i - 1].midiNote; });
        if (other != due.end()) {
            std::rotate(due.begin() + static_cast<std::ptrdiff_t>(i), other, other + 1);
        }
    }
}

} // namespace

TrainingView::TrainingView(Navigator& navigator, TrainingParts parts, Now now)
    : View(ViewKind::Page, "training", "ui/training.rml"), navigator_(navigator), parts_(std::move(parts)),
      now_(std::move(now)), random_(std::random_device{}()), recorder_(parts_.history)
{
    const settings::AppSettings& stored = parts_.settings;
    mode_ = std::string(training::trainingModeText(stored.trainingMode));
    playNote_ = stored.playReferenceNote;
    showDegrees_ = stored.showDegrees;
    restrictStrings_ = stored.restrictStrings;
    weakNotes_ = stored.practiseWeakNotes;
    selection_ = stored.trainingSelection;
    recentLevels_.reserve(recentLevelCount);
    refreshSelection();
    connectController();
}

TrainingView::~TrainingView()
{
    disconnectController();
}

training::TrainingEngine* TrainingView::engine() const
{
    return parts_.engine;
}

AudioInput TrainingView::audioInput() const
{
    return parts_.audioInput ? parts_.audioInput() : AudioInput::NoStream;
}

void TrainingView::showAudioInput(AudioInput input)
{
    const bool ready = input == AudioInput::Open;
    if (ready != audioReady_ || audioProblem_ != problemOf(input)) {
        audioReady_ = ready;
        audioProblem_ = problemOf(input);
        dirty("audio_ready");
        dirty("audio_problem");
    }
}

bool TrainingView::degreePromptsApply() const
{
    const training::TrainingEngine* e = engine();
    if (e == nullptr) {
        return false;
    }
    const training::TrainingConfig& config = e->config();
    return config.showDegrees && config.mode == training::TrainingMode::Fretboard &&
           !config.selection.isChromatic();
}

// The history's weights for the selection's notes when the user asked for them and the history
// can give them; none otherwise, and the drill deals every note alike.
std::map<std::int32_t, double> TrainingView::weakNoteWeights(training::TrainingMode mode) const
{
    history::PracticeHistory* practice = parts_.history;
    if (!weakNotes_ || practice == nullptr || !practice->usable()) {
        return {};
    }
    return practice->weakNoteWeights(mode, selection_.notes(tuning()), history::WallClock::now());
}

void TrainingView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("mode", &mode_);
    constructor.Bind("play_note", &playNote_);
    constructor.Bind("show_degrees", &showDegrees_);
    constructor.Bind("restrict_strings", &restrictStrings_);
    constructor.Bind("weak_notes", &weakNotes_);
    constructor.Bind("is_chromatic", &isChromatic_);
    constructor.Bind("selection_title", &selectionTitle_);
    constructor.Bind("selection_details", &selectionDetails_);
    constructor.Bind("selection_status", &selectionStatus_);
    constructor.Bind("selection_range", &selectionRange_);
    constructor.Bind("has_notes", &hasNotes_);
    constructor.Bind("phase", &phase_);
    constructor.Bind("round_label", &roundLabel_);
    constructor.Bind("hint", &hint_);
    constructor.Bind("show_note", &showNote_);
    constructor.Bind("can_repeat", &canRepeat_);
    constructor.Bind("paused", &paused_);
    constructor.Bind("note_letter", &noteLetter_);
    constructor.Bind("note_accidental", &noteAccidental_);
    constructor.Bind("note_octave", &noteOctave_);
    constructor.Bind("string_label", &stringLabel_);
    constructor.Bind("stats", &stats_);
    constructor.Bind("flash_phase", &flashPhase_);
    constructor.Bind("meter_level", &meterLevel_);
    constructor.Bind("clipping", &clipping_);
    constructor.Bind("audio_ready", &audioReady_);
    constructor.Bind("audio_problem", &audioProblem_);
    constructor.Bind("no_signal", &noSignal_);
    constructor.Bind("feedback_kind", &feedbackKind_);
    constructor.Bind("feedback_text", &feedbackText_);
    constructor.Bind("feedback_detail", &feedbackDetail_);
    constructor.Bind("why_not_taken", &whyNotTaken_);
    constructor.Bind("result_title", &resultTitle_);
    constructor.Bind("result_accuracy", &resultAccuracy_);
    constructor.Bind("result_first_try", &resultFirstTry_);
    constructor.Bind("result_average", &resultAverage_);
    constructor.Bind("result_total", &resultTotal_);
    constructor.Bind("result_kind", &resultKind_);

    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    constructor.BindEventCallback("start", callback([this] { start(); }));
    constructor.BindEventCallback("toggle_pause", callback([this] { togglePause(); }));
    constructor.BindEventCallback("repeat_note", callback([this] { repeatNote(); }));
    constructor.BindEventCallback("choose_notes", callback([this] { chooseNotes(); }));
    constructor.BindEventCallback("audio_settings",
                                  callback([this] { navigator_.navigate(ViewId::AudioSettings, {}); }));
}

void TrainingView::onDocumentLoaded(dom::ElementDocument& document)
{
    listen(&document, "keydown", [this](dom::Event& event) { onKey(event); });
    miniSetup_.attach(document.GetElementById("mini-setup"));
    miniRound_.attach(document.GetElementById("mini-round"));
    updateMiniFretboards();
}

void TrainingView::onShow(const Parameters& parameters)
{
    if (training::TrainingEngine* e = engine()) {
        e->stop();
    }
    running_ = false;
    done_ = false;
    clearFeedback();
    refreshSelection();
    showAudioInput(audioInput());
    noSignal_ = false;
    model().DirtyAllVariables();
    refresh();
    const auto due = parameters.values.find("due");
    if (due != parameters.values.end() && due->second.Get<bool>(false)) {
        startDue();
    }
}

bool TrainingView::onLeave()
{
    if (training::TrainingEngine* e = engine()) {
        e->stop();
    }
    running_ = false;
    return true;
}

void TrainingView::onDestroy()
{
    disconnectController();
}

void TrainingView::connectController()
{
    training::TrainingEngine* e = engine();
    if (e == nullptr) {
        return;
    }
    e->scoreChanged = [this] { onScoreChanged(); };
    e->targetChanged = [this] { onTargetChanged(); };
    e->wrongNote = [this](const detection::DetectedNote& heard) { onWrongNote(heard); };
    e->unclearPluck = [this](float peak) { onUnclearPluck(peak); };
    e->correct = [this] { onCorrect(); };
    e->finished = [this](std::int32_t firstTryCorrect, std::int32_t answered) {
        onFinished(firstTryCorrect, answered);
    };
}

void TrainingView::disconnectController()
{
    training::TrainingEngine* e = engine();
    if (e == nullptr) {
        return;
    }
    e->scoreChanged = nullptr;
    e->targetChanged = nullptr;
    e->wrongNote = nullptr;
    e->unclearPluck = nullptr;
    e->correct = nullptr;
    e->finished = nullptr;
}

// The due positions of the selection in this mode, most overdue first; nothing due starts nothing.
void TrainingView::startDue()
{
    history::PracticeHistory* practice = parts_.history;
    if (practice == nullptr || !practice->usable()) {
        return;
    }
    const training::TrainingMode mode = training::parseTrainingMode(mode_);
    std::vector<history::DuePosition> due =
        history::dueToday(practice->memoryPositions(mode, selection_.positions(tuning())),
                          history::WallClock::now())
            .due;
    if (!due.empty()) {
        spreadRepeats(due);
        start(due);
    }
}

void TrainingView::start(const std::vector<history::DuePosition>& due)
{
    training::TrainingEngine* e = engine();
    if (e == nullptr || selection_.notes(tuning()).empty() || audioInput() != AudioInput::Open) {
        return;
    }
    training::TrainingConfig config;
    config.mode = training::parseTrainingMode(mode_);
    config.playReferenceNote = playNote_;
    config.showDegrees = showDegrees_;
    config.restrictStrings = restrictStrings_;
    config.selection = selection_;
    config.tuning = tuning();
    config.detector = parts_.settings.noteDetection;
    config.noteWeights = weakNoteWeights(config.mode);
    config.notesPerSession = parts_.notesPerSession;
    dueStrings_.clear();
    for (const history::DuePosition& position : due) {
        config.order.push_back(position.midiNote);
        dueStrings_.push_back(position.stringIndex);
    }

    settings::AppSettings& stored = parts_.settings;
    stored.trainingMode = config.mode;
    stored.playReferenceNote = config.playReferenceNote;
    stored.showDegrees = config.showDegrees;
    stored.restrictStrings = config.restrictStrings;
    stored.practiseWeakNotes = weakNotes_;
    stored.trainingSelection = selection_;
    if (!settings::saveSettings(stored) && context() != nullptr) {
        context()->log().Message(dom::Log::LT_WARNING, "Could not save the training settings to '%s'",
                                 settings::settingsFilePath().string().c_str());
    }

    e->start(config);
    recorder_.begin(*e);
    running_ = true;
    done_ = false;
    noSignal_ = false;
    restartNoSignalWait();
    refresh();
}

void TrainingView::togglePause()
{
    if (training::TrainingEngine* e = engine()) {
        e->togglePause();
    }
    refresh();
}

// Hands stay on the guitar: a foot pedal or the keyboard pauses, repeats and leaves a drill. While
// the round shows, the page keeps these keys from pressing the focused button as well.
void TrainingView::onKey(const dom::Event& event)
{
    if (!running_ || event.GetParameter<bool>("repeat", false) ||
        event.GetParameter<bool>("ctrl_key", false) || event.GetParameter<bool>("alt_key", false) ||
        event.GetParameter<bool>("meta_key", false)) {
        return;
    }
    const dom::Element* target = event.GetTargetElement();
    if (target != nullptr && dom::Input::isTextEntry(*target)) {
        return;
    }
    switch (event.GetParameter<int>("key_identifier", dom::Input::KI_UNKNOWN)) {
    case dom::Input::KI_SPACE:
        togglePause();
        break;
    case dom::Input::KI_R:
        repeatNote();
        break;
    case dom::Input::KI_ESCAPE:
        navigator_.back();
        break;
    default:
        break;
    }
}

void TrainingView::repeatNote()
{
    if (training::TrainingEngine* e = engine()) {
        e->replayReference();
    }
}

void TrainingView::chooseNotes()
{
    navigator_.openDialog(ViewId::NotePicker, Parameters(selection_), [this](const Result& result) {
        if (result.status != Result::Status::Accepted || !result.selection) {
            return;
        }
        selection_ = *result.selection;
        refreshSelection();
        refresh();
    });
}

void TrainingView::refresh()
{
    const training::TrainingEngine* e = engine();
    if (running_ && e != nullptr) {
        const training::TrainingConfig& config = e->config();
        phase_ = "round";
        showNote_ = !training::isHeardMode(config.mode);
        canRepeat_ = training::isHeardMode(config.mode) || config.playReferenceNote;
        paused_ = e->paused();
        if (degreePromptsApply()) {
            hint_ = "Play this degree of " + config.selection.patternDescription(spelling(config.selection)) +
                    " on the fretboard";
        } else if (config.mode == training::TrainingMode::Ear) {
            hint_ = "Listen to the note, then play it on the fretboard";
        } else if (config.mode == training::TrainingMode::DegreesByEar) {
            hint_ = "Listen to the key, then play the degree that follows";
        } else if (config.mode == training::TrainingMode::EveryPlace) {
            hint_ = "Play this note on every string, one string at a time";
        } else {
            hint_ = "Play this note on the fretboard";
        }
    } else {
        phase_ = done_ ? "done" : "setup";
        showNote_ = false;
        canRepeat_ = false;
        paused_ = false;
    }
    model().DirtyAllVariables();
}

const theory::Tuning& TrainingView::tuning() const
{
    return parts_.settings.fretboard.tuning;
}

theory::Spelling TrainingView::spelling(const theory::NoteSelection& selection) const
{
    return parts_.settings.fretboard.spellingFor(selection);
}

void TrainingView::updateMiniFretboards()
{
    miniSetup_.update(selection_, tuning(), parts_.settings.fretboard.leftHanded);
    miniRound_.update(selection_, tuning(), parts_.settings.fretboard.leftHanded);
}

void TrainingView::refreshSelection()
{
    selectionTitle_ = "Custom selection";
    const theory::Spelling spelled = spelling(selection_);
    if (selection_.preset == theory::NoteSelection::presetAll) {
        selectionTitle_ = selection_.patternDescription(spelled);
    } else if (selection_.preset != theory::NoteSelection::presetCustom && !selection_.isChord()) {
        for (const theory::SubPattern& sub :
             theory::subPatterns(selection_.pattern(), selection_.root, spelled)) {
            if (sub.key == selection_.preset) {
                selectionTitle_ = selection_.patternDescription(spelled) + separator + sub.label;
                break;
            }
        }
    }
    selectionDetails_ =
        selection_.stringsDescription(tuning(), spelled) + separator + selection_.fretsDescription();
    selectionRange_ = selectionDetails_;

    const std::vector<int> notes = selection_.notes(tuning());
    if (notes.empty()) {
        selectionStatus_ = "No notes selected, choose at least one note";
    } else if (notes.size() == 1) {
        selectionStatus_ = "1 note: " + theory::noteName(notes.front(), spelled);
    } else {
        selectionStatus_ = std::to_string(notes.size()) + " different notes, " +
                           theory::noteName(notes.front(), spelled) + " to " +
                           theory::noteName(notes.back(), spelled);
    }
    hasNotes_ = !notes.empty();
    updateMiniFretboards();
    isChromatic_ = selection_.isChromatic();
}

void TrainingView::clearFeedback()
{
    feedbackKind_.clear();
    feedbackText_.clear();
    feedbackDetail_.clear();
}

void TrainingView::restartNoSignalWait()
{
    signalSeen_ = false;
    noSignalSince_ = now_();
}

void TrainingView::onScoreChanged()
{
    const training::TrainingEngine& e = *engine();
    clearFeedback();
    stats_ = "Correct " + std::to_string(e.firstTryCorrect()) + " / " + std::to_string(e.answered()) +
             " \u00B7 Streak " + std::to_string(e.streak());
    roundLabel_ = "Round " + std::to_string(e.answered() + 1) + " / " + std::to_string(e.notesPerSession());
    refresh();
}

void TrainingView::onTargetChanged()
{
    setWhyNotTaken("");
    const training::TrainingEngine& e = *engine();
    const training::TrainingConfig& config = e.config();
    if (degreePromptsApply()) {
        const int interval = theory::pitchClass(e.targetNote() - config.selection.root);
        noteLetter_ =
            config.selection.labels == theory::LabelMode::Intervals
                ? theory::intervalLabel(interval)
                : theory::degreeLabel(interval, config.selection.isChord(), config.selection.pattern());
        noteAccidental_.clear();
        noteOctave_.clear();
    } else {
        // "D♭": the letter, then the sign if any; the octave beside them.
        const std::string name = theory::pitchClassName(e.targetNote(), spelling(config.selection));
        noteLetter_ = name.substr(0, 1);
        noteAccidental_ = name.substr(1);
        noteOctave_ = std::to_string(e.targetNote() / 12 - 1);
    }

    stringLabel_.clear();
    promptString_ = -1;
    const auto target = static_cast<std::size_t>(e.answered());
    if (e.targetString() >= 0) {
        promptString_ = e.targetString();
        stringLabel_ = "String " + config.tuning.stringLabel(promptString_, spelling(config.selection));
    } else if (!dueStrings_.empty()) {
        // A due position is asked as it was asked before: on its string, or on none.
        promptString_ = target < dueStrings_.size() ? dueStrings_[target] : -1;
        if (promptString_ >= 0) {
            stringLabel_ = "String " + config.tuning.stringLabel(promptString_, spelling(config.selection));
        }
    } else if (config.restrictStrings && config.mode == training::TrainingMode::Fretboard) {
        std::vector<int> strings;
        for (const theory::Position& position : config.selection.positions(config.tuning)) {
            if (position.note == e.targetNote()) {
                strings.push_back(position.stringIndex);
            }
        }
        if (!strings.empty()) {
            std::uniform_int_distribution<std::size_t> pick(0, strings.size() - 1);
            promptString_ = strings[pick(random_)];
            stringLabel_ = "String " + config.tuning.stringLabel(promptString_, spelling(config.selection));
        }
    }
    flashPhase_ = flashPhase_ == 1 ? 2 : 1;
    recorder_.targetShown();
    refresh();
}

void TrainingView::onWrongNote(const detection::DetectedNote& heard)
{
    feedbackKind_ = "incorrect";
    feedbackText_ = "Heard " + heardName(heard.midi);
    feedbackDetail_ = "try again";
    // The standard detector names a note at its semitone's own pitch: no cents to tell then.
    const long cents = std::lround(heard.cents);
    setWhyNotTaken("heard " + heardName(heard.midi) +
                   (cents == 0 ? ""
                               : ", " + std::to_string(std::labs(cents)) +
                                     (cents < 0 ? " cents flat" : " cents sharp")));
    feedbackExpiry_ = now_() + feedbackDuration;
    refresh();
}

// Spelt as the page spells its notes.
std::string TrainingView::heardName(std::int32_t midi) const
{
    const training::TrainingEngine* e = engine();
    const bool flats = e != nullptr && spelling(e->config().selection) == theory::Spelling::Flats;
    return flats ? theory::noteName(midi, theory::Spelling::Flats) : theory::midiNoteName(midi);
}

void TrainingView::onUnclearPluck(float peak)
{
    setWhyNotTaken(peak < quietPluckPeak ? "too quiet: raise the gain" : "not clear: let the string ring");
}

void TrainingView::setWhyNotTaken(const std::string& text)
{
    if (text != whyNotTaken_) {
        whyNotTaken_ = text;
        dirty("why_not_taken");
    }
}

void TrainingView::updateNoiseOnly()
{
    const training::TrainingEngine* e = engine();
    if (!running_ || e == nullptr || e->paused() || e->phase() != training::TrainingPhase::Listen) {
        return;
    }
    const auto count = static_cast<std::int32_t>(noiseOnlyWindow_s * e->sampleRate() /
                                                 training::TrainingEngine::kPeakBlockSize);
    const std::vector<float> peaks = e->latestPeaks(count);
    if (static_cast<std::int32_t>(peaks.size()) < count) {
        return;
    }
    const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
    if (*low > signalThreshold && *high < *low * steadyLevelRatio) {
        setWhyNotTaken("noise only");
    } else if (whyNotTaken_ == "noise only") {
        setWhyNotTaken("");
    }
}

void TrainingView::onCorrect()
{
    const training::TrainingEngine& e = *engine();
    recorder_.found(e, promptString_);
    feedbackKind_ = "correct";
    feedbackText_ = "Correct";
    setWhyNotTaken("");
    feedbackDetail_.clear();
    if (e.config().mode == training::TrainingMode::DegreesByEar) {
        // The degree is named only now: naming it before would give the answer away.
        const theory::NoteSelection& selection = e.config().selection;
        feedbackDetail_ = theory::degreeLabel(theory::pitchClass(e.targetNote() - selection.root),
                                              selection.isChord(), training::keyPattern(selection)) +
                          separator + theory::pitchClassName(e.targetNote());
    }
    feedbackExpiry_ = now_() + feedbackDuration;
    refresh();
}

void TrainingView::onFinished(std::int32_t firstTryCorrect, std::int32_t answered)
{
    const training::TrainingEngine& e = *engine();
    recorder_.finished(e);
    done_ = true;
    running_ = false;
    const float accuracy =
        answered > 0 ? static_cast<float>(firstTryCorrect) * 100.0f / static_cast<float>(answered) : 0.0f;
    resultKind_ = accuracy >= 80.0f ? "good" : accuracy >= 50.0f ? "fair" : "poor";
    resultTitle_ = format("%d/%d notes found", firstTryCorrect, answered);
    resultAccuracy_ = format("%.0f%%", static_cast<double>(accuracy));
    resultFirstTry_ = std::to_string(firstTryCorrect) + " of " + std::to_string(answered) + " first try";
    const double average = e.answered() > 0 ? e.responseSecondsTotal() / e.answered() : 0.0;
    resultAverage_ = format("%.1f s", average);
    const int total = static_cast<int>(e.sessionSeconds() + 0.5);
    resultTotal_ = format("%d:%02d", total / 60, total % 60);
    clearFeedback();
    refresh();
    // The keys that ran the drill start the next one.
    if (document() != nullptr) {
        if (dom::Element* again = document()->GetElementById("start")) {
            again->Focus();
        }
    }
}

void TrainingView::onTick()
{
    const AudioInput input = audioInput();
    const bool inputOpen = input == AudioInput::Open;
    showAudioInput(input);
    updateMeter(inputOpen);
    updateSignal();
    updateNoiseOnly();
    expireFeedback();
}

void TrainingView::updateMeter(bool inputOpen)
{
    const training::TrainingEngine* e = engine();
    // A stream that died leaves its last peaks in the history: without a stream nothing is heard.
    recentLevels_ = e != nullptr && inputOpen ? e->latestPeaks(recentLevelCount) : std::vector<float>{};
    const double peak = std::clamp(static_cast<double>(largest(recentLevels_)), 0.0, 1.0);
    // std::lround rounds halves away from zero, so a peak of 1/256 already lights one segment.
    const auto level = static_cast<std::int32_t>(
        std::clamp<long>(std::lround(meterSegments * std::sqrt(peak)), 0, meterSegments));
    if (level != meterLevel_) {
        meterLevel_ = level;
        dirty("meter_level");
    }
    const Clock::time_point now = now_();
    if (e != nullptr && inputOpen && largest(e->latestPeaks(clipCheckCount)) >= clipPeak) {
        clippedAt_ = now;
    }
    const bool clipping = clippedAt_ != Clock::time_point{} && now - clippedAt_ < clipHold;
    if (clipping != clipping_) {
        clipping_ = clipping;
        dirty("clipping");
    }
}

void TrainingView::updateSignal()
{
    const training::TrainingEngine* e = engine();
    const Clock::time_point now = now_();
    bool value = false;
    if (!running_ || e == nullptr) {
        value = false;
    } else if (e->paused()) {
        noSignalSince_ = now;
        value = noSignal_;
    } else if (signalSeen_) {
        value = false;
    } else if (!recentLevels_.empty() && largest(recentLevels_) > signalThreshold) {
        signalSeen_ = true;
        value = false;
    } else {
        value = now - noSignalSince_ >= noSignalWait;
    }
    if (value != noSignal_) {
        noSignal_ = value;
        dirty("no_signal");
    }
}

void TrainingView::expireFeedback()
{
    if (!feedbackKind_.empty() && now_() >= feedbackExpiry_) {
        clearFeedback();
        refresh();
    }
}

void TrainingView::dirty(const char* name)
{
    model().DirtyVariable(name);
}

} // namespace ui
