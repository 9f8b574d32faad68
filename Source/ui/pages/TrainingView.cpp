/*
 * Runs the drill page through its phases: setup, round and done. start() turns the page's choices
 * into a config for the engine, whose steps come back through a callback to onStep, which records
 * the answer and updates the texts. onTick separately polls the input for the meter, the warnings
 * and the expiry of feedback. Both paths write bound fields through put, which marks changed ones
 * dirty. running_ and done_ choose the phase, and the round's texts follow the engine's config,
 * not the fields the setup page edits.
 */
#include "ui/pages/TrainingView.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "dom/Log.h"
#include "history/DueToday.h"
#include "history/PracticeHistory.h"
#include "settings/AppSettings.h"
#include "settings/SelectionFile.h"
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

// How long a verdict stays up; expireFeedback compares the clock with the expiry set when the
// verdict was shown.
constexpr auto feedbackDuration = std::chrono::milliseconds(1500);
constexpr auto noSignalWait = std::chrono::seconds(10);
// A block peak above this is a string being played rather than the noise floor.
constexpr float signalThreshold = 0.003f;
// The meter and the no-signal check share these few block peaks and use the loudest of them.
constexpr std::int32_t recentLevelCount = 6;
// A pluck whose block peaks stayed under this (-36 dBFS amplitude) is too quiet for the
// detectors to be sure of; a guitar at a usual interface gain peaks 25 dB higher.
constexpr float quietPluckPeak = 0.016f;
// Input whose block peaks over this long all stay above the noise floor and within this
// amplitude ratio (6 dB) of each other holds no pluck: every pluck dies away faster.
constexpr double noiseOnlyWindow_s = 1.0;
constexpr float steadyLevelRatio = 2.0f;
// Both the scale of the meter and its top value: the level runs from 0 to 8.
constexpr std::int32_t meterSegments = 8;
// A block peak at full scale is the input clipping (the interface's converter, or the trim);
// the mark stays long enough to be seen. The blocks checked cover more than a tick.
constexpr float clipPeak = 0.999f;
constexpr auto clipHold = std::chrono::seconds(2);
constexpr std::int32_t clipCheckCount = 16;
const std::string separator = " \u00B7 ";

// The result is cut at 63 characters, as snprintf keeps the last byte for the terminator.
// Arguments must match the pattern's types, since they are passed on as C varargs.
template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

float largest(const std::vector<float>& levels)
{
    // An empty list counts as silence; without this test max_element would return end(), which
    // must not be dereferenced.
    return levels.empty() ? 0.0f : *std::max_element(levels.begin(), levels.end());
}

// Gives the short code bound as audio_problem; an empty one means that the input is open. NoStream
// leaves the switch and takes the final return, which also covers a value outside the enum.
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
    // Each place is compared with the one before it, which is already settled. For notes 40, 40,
    // 45 the second 40 is a repeat, 45 is found at index 2, and the order becomes 40, 45, 40.
    for (std::size_t i = 1; i < due.size(); ++i) {
        if (due[i].midiNote != due[i - 1].midiNote) {
            continue;
        }
        const auto other =
            std::find_if(due.begin() + static_cast<std::ptrdiff_t>(i), due.end(),
                         [&](const history::DuePosition& p) { return p.midiNote != due[i - 1].midiNote; });
        // If just the repeated note is left, there is nothing to put between and the repeats stay
        // at the end.
        if (other != due.end()) {
            // Rotating moves the found entry to place i and shifts those between back by one. A
            // swap would throw the skipped entries out of their most-overdue-first order.
            std::rotate(due.begin() + static_cast<std::ptrdiff_t>(i), other, other + 1);
        }
    }
}

} // namespace

// The stored settings are copied into the page's own fields, so changes made on the page stay
// there until start() writes them back. session_ takes the history from parts_, since the
// parameter has been moved from by then.
TrainingView::TrainingView(Navigator& navigator, TrainingParts parts, Now now)
    : View(ViewKind::Page, "training", "ui/training.rml"), navigator_(navigator), parts_(std::move(parts)),
      now_(std::move(now)), random_(std::random_device{}()), session_(parts_.history)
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
    // Connected last, so that no step can reach the view before its fields are filled.
    connectController();
}

TrainingView::~TrainingView()
{
    // onDestroy may have disconnected already; clearing the callback twice does no harm.
    disconnectController();
}

// May be null, and the methods reached from the page or the tick check for it. showScore,
// showTarget and showCorrect do not: they run from onStep, which the engine itself calls.
training::TrainingEngine* TrainingView::engine() const
{
    return parts_.engine;
}

AudioInput TrainingView::audioInput() const
{
    // With no callback to ask, the input counts as having no stream, so start() refuses to begin.
    return parts_.audioInput ? parts_.audioInput() : AudioInput::NoStream;
}

void TrainingView::showAudioInput(AudioInput input)
{
    const bool ready = input == AudioInput::Open;
    put(audioReady_, ready);
    put(audioProblem_, problemOf(input));
}

// Tells whether prompts name a degree instead of a note. It asks the engine's config, so a drill
// keeps the kind of prompt it started with even if the page's option changes. A chromatic
// selection has no degrees to name, and the other modes have prompts of their own.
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
    // An empty map means no weighting, which is the same result as the option being off.
    if (!weakNotes_ || practice == nullptr || !practice->usable()) {
        return {};
    }
    return practice->weakNoteWeights(mode, selection_.notes(tuning()), history::WallClock::now());
}

// Binds a field and remembers its name under the field's address, which is how put later finds
// what to mark dirty. A field bound directly through the constructor would change without the page
// being told.
template <typename T>
void TrainingView::bind(dom::DataModelConstructor& constructor, const char* name, T& field)
{
    constructor.Bind(name, &field);
    names_[&field] = name;
}

// Writes a field and marks its variable dirty, but only on a real change, so the tick can call it
// freely without causing the page to update. Before bindModel has run, as in the constructor, no
// name is found and the value is just stored.
template <typename T, typename V> void TrainingView::put(T& field, V&& value)
{
    if (field == value) {
        return;
    }
    field = std::forward<V>(value);
    if (const auto bound = names_.find(&field); bound != names_.end()) {
        dirty(bound->second);
    }
}

void TrainingView::bindModel(dom::DataModelConstructor& constructor)
{
    bind(constructor, "mode", mode_);
    bind(constructor, "play_note", playNote_);
    bind(constructor, "show_degrees", showDegrees_);
    bind(constructor, "restrict_strings", restrictStrings_);
    bind(constructor, "weak_notes", weakNotes_);
    bind(constructor, "is_chromatic", isChromatic_);
    bind(constructor, "selection_title", selectionTitle_);
    bind(constructor, "selection_details", selectionDetails_);
    bind(constructor, "selection_status", selectionStatus_);
    bind(constructor, "selection_range", selectionRange_);
    bind(constructor, "has_notes", hasNotes_);
    bind(constructor, "phase", phase_);
    bind(constructor, "round_label", roundLabel_);
    bind(constructor, "hint", hint_);
    bind(constructor, "show_note", showNote_);
    bind(constructor, "can_repeat", canRepeat_);
    bind(constructor, "paused", paused_);
    bind(constructor, "note_letter", noteLetter_);
    bind(constructor, "note_accidental", noteAccidental_);
    bind(constructor, "note_octave", noteOctave_);
    bind(constructor, "string_label", stringLabel_);
    bind(constructor, "stats", stats_);
    bind(constructor, "flash_phase", flashPhase_);
    bind(constructor, "meter_level", meterLevel_);
    bind(constructor, "clipping", clipping_);
    bind(constructor, "audio_ready", audioReady_);
    bind(constructor, "audio_problem", audioProblem_);
    bind(constructor, "no_signal", noSignal_);
    bind(constructor, "feedback_kind", feedbackKind_);
    bind(constructor, "feedback_text", feedbackText_);
    bind(constructor, "feedback_detail", feedbackDetail_);
    bind(constructor, "why_not_taken", whyNotTaken_);
    bind(constructor, "result_title", resultTitle_);
    bind(constructor, "result_accuracy", resultAccuracy_);
    bind(constructor, "result_first_try", resultFirstTry_);
    bind(constructor, "result_average", resultAverage_);
    bind(constructor, "result_total", resultTotal_);
    bind(constructor, "result_kind", resultKind_);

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
    // Listening on the document lets the keys work wherever the focus is, as key events bubble up
    // to it.
    listen(&document, "keydown", [this](dom::Event& event) { onKey(event); });
    miniSetup_.attach(document.GetElementById("mini-setup"));
    miniRound_.attach(document.GetElementById("mini-round"));
    // The fretboards are drawn again here because the constructor's update ran before they had
    // elements to draw into.
    updateMiniFretboards();
}

void TrainingView::onShow(const Parameters& parameters)
{
    // Showing the page always returns it to setup: a drill left running would go on sending steps
    // to a page that no longer shows its round.
    if (training::TrainingEngine* e = engine()) {
        e->stop();
    }
    running_ = false;
    done_ = false;
    clearFeedback();
    refreshSelection();
    showAudioInput(audioInput());
    put(noSignal_, false);
    // The document may be new: every binding is evaluated afresh.
    model().DirtyAllVariables();
    refresh();
    const auto due = parameters.values.find("due");
    // The start page sends "due" as true to go straight into the drill. This comes last, since the
    // resets above would otherwise end the round it starts. A missing or false value leaves the
    // page in setup.
    if (due != parameters.values.end() && due->second.Get<bool>(false)) {
        startDue();
    }
}

bool TrainingView::onLeave()
{
    // Leaving ends the drill rather than pausing it, and is never refused.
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
    // The callback holds a plain pointer to this view, so it must be cleared before the view goes;
    // both onDestroy and the destructor do so.
    e->stepped = [this](const training::DrillStep& step) { onStep(step); };
}

void TrainingView::disconnectController()
{
    training::TrainingEngine* e = engine();
    if (e == nullptr) {
        return;
    }
    e->stepped = nullptr;
}

// The due positions of the selection in this mode, most overdue first; nothing due starts nothing.
void TrainingView::startDue()
{
    history::PracticeHistory* practice = parts_.history;
    if (practice == nullptr || !practice->usable()) {
        return;
    }
    // The mode and selection are the page's current ones, which start() then also puts in the
    // config, so the due positions match the drill they are played in.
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

// Starts a drill, in the order of the due positions if there are any. With an empty list the
// engine gets no order, and the strings of an earlier due drill are cleared so that they cannot
// leak into this one.
void TrainingView::start(const std::vector<history::DuePosition>& due)
{
    training::TrainingEngine* e = engine();
    // Refused without an engine, a note to ask or an open input. Nothing has been changed at this
    // point, so a refused start leaves the settings and the page as they were.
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
    // The two lists run in parallel: the note goes to the engine, the string stays here.
    // showTarget finds the string by the number of notes answered, so after two answers it reads
    // the third entry.
    for (const history::DuePosition& position : due) {
        config.order.push_back(position.midiNote);
        dueStrings_.push_back(position.stringIndex);
    }

    settings::AppSettings& stored = parts_.settings;
    // The choices are stored at the start of a drill, so ones that were only tried out on the page
    // are not kept.
    stored.trainingMode = config.mode;
    stored.playReferenceNote = config.playReferenceNote;
    stored.showDegrees = config.showDegrees;
    stored.restrictStrings = config.restrictStrings;
    stored.practiseWeakNotes = weakNotes_;
    stored.trainingSelection = selection_;
    // A failed save is logged and the drill goes on. The save runs first in the condition, so it
    // happens even when there is no context to log to.
    if (!settings::saveSettings(stored) && context() != nullptr) {
        context()->log().Message(dom::Log::LT_WARNING, "Could not save the training settings to '%s'",
                                 settings::settingsFilePath().string().c_str());
    }

    // The first step, the first target, is shown while the engine starts: as a running drill's.
    running_ = true;
    done_ = false;
    clearFeedback();
    const training::DrillStep first = e->start(config);
    // The engine has the last word: if it did not start, the flag falls back and refresh shows
    // setup again.
    running_ = e->running();
    session_.begin(*e, first, settings::selectionText(config.selection));
    put(noSignal_, false);
    // The wait starts once the engine has started, so the time it took to start does not count as
    // silence.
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
    // A held key would otherwise flip the pause on and off as it repeats, and combinations with a
    // modifier are left to others. Outside a round these keys do nothing here.
    if (!running_ || event.GetParameter<bool>("repeat", false) ||
        event.GetParameter<bool>("ctrl_key", false) || event.GetParameter<bool>("alt_key", false) ||
        event.GetParameter<bool>("meta_key", false)) {
        return;
    }
    const dom::Element* target = event.GetTargetElement();
    // While text is being typed, a space or an R belongs to the text.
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
    // A cancelled dialog, or one without a selection, leaves the current notes alone. An accepted
    // choice changes the page at once but reaches the stored settings only when a drill starts.
    navigator_.openDialog(ViewId::NotePicker, Parameters(selection_), [this](const Result& result) {
        if (result.status != Result::Status::Accepted || !result.selection) {
            return;
        }
        selection_ = *result.selection;
        refreshSelection();
        refresh();
    });
}

// Derives the phase and what depends on it from running_, done_ and the engine's config, so it
// must be called after any of them changes.
void TrainingView::refresh()
{
    const training::TrainingEngine* e = engine();
    if (running_ && e != nullptr) {
        const training::TrainingConfig& config = e->config();
        put(phase_, "round");
        // In the modes played by ear, the note is hidden because showing it would give the answer.
        // Repeating is offered there, and also when a reference note is played along with a
        // visible prompt.
        put(showNote_, !training::isHeardMode(config.mode));
        put(canRepeat_, training::isHeardMode(config.mode) || config.playReferenceNote);
        put(paused_, e->paused());
        // Degree prompts are tested first, as they are a variant of the fretboard mode, which
        // would otherwise get the plain hint at the end.
        if (degreePromptsApply()) {
            put(hint_, "Play this degree of " +
                           config.selection.patternDescription(spelling(config.selection)) +
                           " on the fretboard");
        } else if (config.mode == training::TrainingMode::Ear) {
            put(hint_, "Listen to the note, then play it on the fretboard");
        } else if (config.mode == training::TrainingMode::DegreesByEar) {
            put(hint_, "Listen to the key, then play the degree that follows");
        } else if (config.mode == training::TrainingMode::EveryPlace) {
            put(hint_, "Play this note on every string, one string at a time");
        } else {
            put(hint_, "Play this note on the fretboard");
        }
    } else {
        // Both end the round's display; done_ alone tells a finished drill from one that has not
        // begun.
        put(phase_, done_ ? "done" : "setup");
        put(showNote_, false);
        put(canRepeat_, false);
        put(paused_, false);
    }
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
    // This title also stays for a chord with a named preset and for a preset whose key none of the
    // sub-patterns has.
    std::string title = "Custom selection";
    const theory::Spelling spelled = spelling(selection_);
    if (selection_.preset == theory::NoteSelection::presetAll) {
        title = selection_.patternDescription(spelled);
    } else if (selection_.preset != theory::NoteSelection::presetCustom && !selection_.isChord()) {
        for (const theory::SubPattern& sub :
             theory::subPatterns(selection_.pattern(), selection_.root, spelled)) {
            if (sub.key == selection_.preset) {
                // A match gives the pattern's description and the sub-pattern's label, joined by
                // the middle dot.
                title = selection_.patternDescription(spelled) + separator + sub.label;
                break;
            }
        }
    }
    put(selectionTitle_, std::move(title));
    const std::string details =
        selection_.stringsDescription(tuning(), spelled) + separator + selection_.fretsDescription();
    put(selectionDetails_, details);
    put(selectionRange_, details);

    const std::vector<int> notes = selection_.notes(tuning());
    if (notes.empty()) {
        put(selectionStatus_, "No notes selected, choose at least one note");
    } else if (notes.size() == 1) {
        put(selectionStatus_, "1 note: " + theory::noteName(notes.front(), spelled));
    } else {
        put(selectionStatus_, std::to_string(notes.size()) + " different notes, " +
                                  theory::noteName(notes.front(), spelled) + " to " +
                                  theory::noteName(notes.back(), spelled));
    }
    // Tells the page whether there is anything to drill; start() makes the same test itself.
    put(hasNotes_, !notes.empty());
    updateMiniFretboards();
    put(isChromatic_, selection_.isChromatic());
}

// Clears the verdict but not the reason a pluck was not taken, which stays until a new target, a
// correct answer or another reason replaces it.
void TrainingView::clearFeedback()
{
    put(feedbackKind_, "");
    put(feedbackText_, "");
    put(feedbackDetail_, "");
}

// Called once for each drill. After it, the first sound above the noise floor settles the matter
// for the rest of that drill.
void TrainingView::restartNoSignalWait()
{
    signalSeen_ = false;
    noSignalSince_ = now_();
}

// In the order the engine took them: the verdict on the heard note (recorded with the string the
// found target's prompt named, before the next prompt names another), the score, the next target,
// the results.
void TrainingView::onStep(const training::DrillStep& step)
{
    // Must come before showTarget, which overwrites promptString_ with the string of the next
    // prompt.
    session_.record(step, promptString_);
    switch (step.verdict) {
    case training::DrillStep::Verdict::Wrong:
        // The step carries the heard note with a wrong verdict and the found target with a correct
        // one; they are read here without a test.
        showWrongNote(*step.heard);
        break;
    case training::DrillStep::Verdict::Correct:
        // The last one's results take the place of its feedback at once.
        if (step.finished) {
            setWhyNotTaken("");
        } else {
            showCorrect(*step.found);
        }
        break;
    case training::DrillStep::Verdict::UnclearPluck:
        // The peak decides the advice: 0.010 is under 0.016 and asks for more gain, while 0.05 was
        // loud enough and is put down to an unclear note.
        setWhyNotTaken(step.unclearPeak < quietPluckPeak ? "too quiet: raise the gain"
                                                         : "not clear: let the string ring");
        break;
    case training::DrillStep::Verdict::None:
        break;
    }
    showScore(step.score);
    if (step.shown) {
        showTarget(*step.shown);
    }
    if (step.finished) {
        showResults(step.score, *step.finished);
    }
    // Comes last because showResults has just changed running_ and done_, and the phase is taken
    // from them.
    refresh();
}

void TrainingView::showScore(const training::DrillStep::Score& score)
{
    put(stats_, "Correct " + std::to_string(score.firstTryCorrect) + " / " + std::to_string(score.answered) +
                    " \u00B7 Streak " + std::to_string(score.streak));
    // The round being played is one past those answered: after 4 of 10 answers the label is "Round
    // 5 / 10".
    put(roundLabel_,
        "Round " + std::to_string(score.answered + 1) + " / " + std::to_string(engine()->notesPerSession()));
}

void TrainingView::showTarget(const training::DrillStep::Target& target)
{
    // A reason given for the last target says nothing about the new one.
    setWhyNotTaken("");
    const training::TrainingEngine& e = *engine();
    const training::TrainingConfig& config = e.config();
    if (degreePromptsApply()) {
        // The distance from the root is reduced to a pitch class, so the same degree is asked for
        // whichever octave the target is in. That is why the accidental and octave fields are
        // emptied.
        const int interval = theory::pitchClass(target.midiNote - config.selection.root);
        put(noteLetter_,
            config.selection.labels == theory::LabelMode::Intervals
                ? theory::intervalLabel(interval)
                : theory::degreeLabel(interval, config.selection.isChord(), config.selection.pattern()));
        put(noteAccidental_, "");
        put(noteOctave_, "");
    } else {
        // "D♭": the letter, then the sign if any; the octave beside them.
        const std::string name = theory::pitchClassName(target.midiNote, spelling(config.selection));
        // The letter is one byte, so the rest holds the whole sign even though that takes several
        // bytes. The octave follows from the MIDI number: 61 / 12 is 5, less 1 gives 4.
        put(noteLetter_, name.substr(0, 1));
        put(noteAccidental_, name.substr(1));
        put(noteOctave_, std::to_string(target.midiNote / 12 - 1));
    }

    // -1 means that no string is named. The engine's own string comes first, then the one stored
    // with a due position, then a random one if the drill is restricted to strings.
    promptString_ = -1;
    const auto index = static_cast<std::size_t>(e.answered());
    if (target.stringIndex >= 0) {
        promptString_ = target.stringIndex;
    } else if (!dueStrings_.empty()) {
        // A due position is asked as it was asked before: on its string, or on none.
        promptString_ = index < dueStrings_.size() ? dueStrings_[index] : -1;
    } else if (config.restrictStrings && config.mode == training::TrainingMode::Fretboard) {
        std::vector<int> strings;
        // Collects the strings on which the selection really has this note, using the tuning the
        // drill began with. A string from outside the selection would ask for a position the user
        // left out.
        for (const theory::Position& position : config.selection.positions(config.tuning)) {
            if (position.note == target.midiNote) {
                strings.push_back(position.stringIndex);
            }
        }
        if (!strings.empty()) {
            // Both ends of the range are included, hence size - 1; the test for empty keeps that
            // from wrapping round to a huge number.
            std::uniform_int_distribution<std::size_t> pick(0, strings.size() - 1);
            promptString_ = strings[pick(random_)];
        }
    }
    put(stringLabel_, promptString_ < 0
                          ? std::string()
                          : "String " + config.tuning.stringLabel(promptString_, spelling(config.selection)));
    // Alternating between 1 and 2 makes the value change for each target, so put marks it dirty
    // even when the same note is asked twice.
    put(flashPhase_, flashPhase_ == 1 ? 2 : 1);
}

void TrainingView::showWrongNote(const detection::DetectedNote& heard)
{
    put(feedbackKind_, "incorrect");
    put(feedbackText_, "Heard " + heardName(heard.midi));
    // Two texts come from one wrong note: this feedback expires, while the reason set below stays
    // until something replaces it.
    put(feedbackDetail_, "try again");
    // The standard detector names a note at its semitone's own pitch: no cents to tell then.
    const long cents = std::lround(heard.cents);
    // The sign becomes a word and the number is shown without it: -12.4 rounds to -12 and reads
    // "12 cents flat". Anything that rounds to 0 leaves the cents out.
    setWhyNotTaken("heard " + heardName(heard.midi) +
                   (cents == 0 ? ""
                               : ", " + std::to_string(std::labs(cents)) +
                                     (cents < 0 ? " cents flat" : " cents sharp")));
    feedbackExpiry_ = now_() + feedbackDuration;
}

// Spelt as the page spells its notes.
std::string TrainingView::heardName(std::int32_t midi) const
{
    const training::TrainingEngine* e = engine();
    const bool flats = e != nullptr && spelling(e->config().selection) == theory::Spelling::Flats;
    return flats ? theory::noteName(midi, theory::Spelling::Flats) : theory::midiNoteName(midi);
}

void TrainingView::setWhyNotTaken(const std::string& text)
{
    put(whyNotTaken_, text);
}

// Warns when the input is a steady hum or hiss rather than playing. It judges only while the drill
// listens, so the reference note or a pause is not taken for noise.
void TrainingView::updateNoiseOnly()
{
    const training::TrainingEngine* e = engine();
    if (!running_ || e == nullptr || e->paused() || e->phase() != training::TrainingPhase::Listen) {
        return;
    }
    // The number of block peaks that fill the window: sample rate times seconds, divided by the
    // block size, with the fraction dropped.
    const auto count = static_cast<std::int32_t>(noiseOnlyWindow_s * e->sampleRate() /
                                                 training::TrainingEngine::kPeakBlockSize);
    const std::vector<float> peaks = e->latestPeaks(count);
    // Too short a history proves nothing, so the message is left as it is.
    if (static_cast<std::int32_t>(peaks.size()) < count) {
        return;
    }
    const auto [low, high] = std::minmax_element(peaks.begin(), peaks.end());
    // With a low of 0.010 and a high of 0.015 the input is noise, since 0.015 is under 0.020. A
    // high of 0.030 shows a pluck, and a low of 0.002 shows a quiet input.
    if (*low > signalThreshold && *high < *low * steadyLevelRatio) {
        // The text also serves as the state: it is compared below so that only this message is
        // withdrawn, not a reason set by onStep. Both literals must stay the same.
        setWhyNotTaken("noise only");
    } else if (whyNotTaken_ == "noise only") {
        setWhyNotTaken("");
    }
}

void TrainingView::showCorrect(const training::DrillStep::Found& found)
{
    const training::TrainingConfig& config = engine()->config();
    put(feedbackKind_, "correct");
    put(feedbackText_, "Correct");
    setWhyNotTaken("");
    if (config.mode == training::TrainingMode::DegreesByEar) {
        // The degree is named only now: naming it before would give the answer away.
        const theory::NoteSelection& selection = config.selection;
        const int note = found.target.midiNote;
        // The degree is counted in the key's pattern rather than the selection's own, and the note
        // name follows it.
        put(feedbackDetail_, theory::degreeLabel(theory::pitchClass(note - selection.root),
                                                 selection.isChord(), training::keyPattern(selection)) +
                                 separator + theory::pitchClassName(note));
    } else {
        put(feedbackDetail_, "");
    }
    feedbackExpiry_ = now_() + feedbackDuration;
}

// Ends the round and fills the results. It only sets the flags; the change of phase is made by the
// refresh at the end of onStep.
void TrainingView::showResults(const training::DrillStep::Score& score,
                               const training::DrillStep::Finish& finish)
{
    done_ = true;
    running_ = false;
    const std::int32_t firstTry = score.firstTryCorrect;
    const std::int32_t answered = score.answered;
    // A drill with no answers gets 0 percent instead of a division by zero.
    const float accuracy =
        answered > 0 ? static_cast<float>(firstTry) * 100.0f / static_cast<float>(answered) : 0.0f;
    // The grade uses the exact value and the text a rounded one: 7 of 9 is 77.8 percent, shown as
    // "78%" and graded "fair".
    put(resultKind_, accuracy >= 80.0f ? "good" : accuracy >= 50.0f ? "fair" : "poor");
    put(resultTitle_, format("%d/%d notes found", firstTry, answered));
    put(resultAccuracy_, format("%.0f%%", static_cast<double>(accuracy)));
    put(resultFirstTry_, std::to_string(firstTry) + " of " + std::to_string(answered) + " first try");
    put(resultAverage_, format("%.1f s", finish.meanResponse_s));
    // Adding a half rounds to whole seconds before the split, so seconds never show as 60: 125.6
    // becomes 126 and reads "2:06".
    const int total = static_cast<int>(finish.session_s + 0.5);
    put(resultTotal_, format("%d:%02d", total / 60, total % 60));
    clearFeedback();
    // The keys that ran the drill start the next one.
    if (document() != nullptr) {
        if (dom::Element* again = document()->GetElementById("start")) {
            again->Focus();
        }
    }
}

// The order matters: updateMeter fetches the recent levels that updateSignal then tests.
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
    put(meterLevel_, level);
    const Clock::time_point now = now_();
    if (e != nullptr && inputOpen && largest(e->latestPeaks(clipCheckCount)) >= clipPeak) {
        clippedAt_ = now;
    }
    // The default time point stands for an input that has not clipped yet; without that test, a
    // clock still near its start could show the mark. Each new clip extends the hold.
    put(clipping_, clippedAt_ != Clock::time_point{} && now - clippedAt_ < clipHold);
}

void TrainingView::updateSignal()
{
    const training::TrainingEngine* e = engine();
    const Clock::time_point now = now_();
    bool value = false;
    if (!running_ || e == nullptr) {
        value = false;
    } else if (e->paused()) {
        // Moving the start along keeps paused time out of the wait. A notice already showing stays
        // during the pause, and after it the full ten seconds count again.
        noSignalSince_ = now;
        value = noSignal_;
    } else if (signalSeen_) {
        value = false;
    } else if (!recentLevels_.empty() && largest(recentLevels_) > signalThreshold) {
        // Once something has been heard, later silence is taken as thinking time and brings no
        // notice.
        signalSeen_ = true;
        value = false;
    } else {
        // Silence so far: the notice appears when the wait has lasted ten seconds.
        value = now - noSignalSince_ >= noSignalWait;
    }
    put(noSignal_, value);
}

void TrainingView::expireFeedback()
{
    // An empty kind means that no verdict is showing, so an old expiry time cannot trigger a
    // refresh on each tick.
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
