/*
 * Turns the guitar's input into a tuner reading. While the page is shown, hear takes queued
 * samples from the engine, feeds them block by block through the pitch tracker and then the
 * smoother, and hands the last smoothed frequency to show, which writes the bound texts and
 * needle. Both onBlocks and onTick lead to hear; the tick also reports a closed input. The tracker
 * and smoother are made in onShow, so ticks and blocks before it do nothing. A count of quiet
 * samples decides when a faded reading gives way to the prompt.
 */
#include "ui/pages/TunerView.h"

#include "audio/AudioEngine.h"
#include "dom/Context.h"
#include "dom/DataModelHandle.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "dom/Log.h"
#include "files/NumberText.h"
#include "settings/AppSettings.h"
#include "theory/Notes.h"
#include "training/TrainingEngine.h"
#include "ui/framework/Navigator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {

// A reading shown this long after the note stops, so the eye can catch it.
constexpr float kHold_s = 1.0f;
// The needle's place in steps of a tenth of a cent: finer would change the page at every block
// for no visible move.
constexpr double kNeedleStep_percent = 0.1;
// Within this many cents a string counts as in tune; what the ear hears as no beating.
constexpr float kInTune_cents = 3.0f;

// Rounds before choosing the sign, so -0.4 gives "0 cents" without a minus, while -12.6 gives "−13
// cents".
std::string centsText(float cents)
{
    const long rounded = std::lround(cents);
    if (rounded == 0) {
        return "0 cents";
    }
    return (rounded > 0 ? "+" : "\u2212") + std::to_string(std::labs(rounded)) + " cents";
}

std::string frequencyText(float frequency_Hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f Hz", static_cast<double>(frequency_Hz));
    return text;
}

// The open string whose note lies nearest the pitch heard, by the string's number and note.
std::string nearestString(const theory::Tuning& tuning, float semitones, theory::Spelling spelling)
{
    // Strings count from 0 here and from 1 in the text. The comparison is strict, so a pitch
    // midway between two open strings stays with the lower number.
    int nearest = 0;
    for (int string = 1; string < theory::stringCount; ++string) {
        if (std::fabs(semitones - static_cast<float>(tuning.openNote(string))) <
            std::fabs(semitones - static_cast<float>(tuning.openNote(nearest)))) {
            nearest = string;
        }
    }
    return "Nearest string: " + std::to_string(nearest + 1) + " \u00b7 " +
           theory::noteName(tuning.openNote(nearest), spelling);
}

} // namespace

TunerView::TunerView(Navigator& navigator, TunerParts parts)
    : View(ViewKind::Page, "tuner", "ui/tuner.rml"), navigator_(navigator), parts_(std::move(parts))
{
}

// The model holds the fields' addresses, and set and setFlag mark changes by these same names: a
// name changed here must change there and in the page too.
void TunerView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("hearing", &hearing_);
    constructor.Bind("note_name", &noteName_);
    constructor.Bind("cents_text", &centsText_);
    constructor.Bind("frequency_text", &frequencyText_);
    constructor.Bind("string_text", &stringText_);
    constructor.Bind("reference_text", &referenceText_);
    constructor.Bind("needle_left", &needleLeft_);
    constructor.Bind("in_tune", &inTune_);
    constructor.Bind("status", &status_);
    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    constructor.BindEventCallback("reference_down", callback([this] { changeReference(-1); }));
    constructor.BindEventCallback("reference_up", callback([this] { changeReference(1); }));
}

void TunerView::onDocumentLoaded(dom::ElementDocument& document)
{
    listen(&document, "keydown", [this](dom::Event& event) {
        // A held key sends repeats; ignoring them lets one long press go back only once.
        if (event.GetParameter<int>("key_identifier", dom::Input::KI_UNKNOWN) == dom::Input::KI_ESCAPE &&
            !event.GetParameter<bool>("repeat", false)) {
            navigator_.back();
        }
    });
}

void TunerView::onShow(const Parameters& parameters)
{
    referenceText_ = "A4 = " + std::to_string(parts_.settings.tunerA4_Hz) + " Hz";
    if (parts_.engine != nullptr) {
        const float rate_Hz = parts_.engine->sampleRate();
        // Both objects are built for one sample rate, so a changed rate needs new ones. Otherwise
        // they are kept and cleared, so that no sound from an earlier visit colours the first
        // reading.
        if (tracker_ == nullptr || rate_Hz != trackerRate_Hz_) {
            tracker_ = std::make_unique<detection::PitchTracker>(rate_Hz);
            smoother_ = std::make_unique<detection::PitchSmoother>(rate_Hz);
            trackerRate_Hz_ = rate_Hz;
        }
        tracker_->clear();
        smoother_->clear();
        parts_.engine->startListening(training::TrainingEngine::ListenAt::Block);
    }
    // Starts with the hold already used up: with no note heard yet, the first silent reading shows
    // the prompt at once.
    quietSamples_ = static_cast<std::size_t>(kHold_s * trackerRate_Hz_);
    showNothing("Play a string and let it ring");
    View::onShow(parameters);
}

void TunerView::onTick()
{
    if (parts_.engine == nullptr || tracker_ == nullptr) {
        return;
    }
    // An unset inputOpen counts as closed. Clearing on each such tick keeps sound from before the
    // gap from being joined to what comes after it.
    if (!parts_.inputOpen || !parts_.inputOpen()) {
        tracker_->clear();
        smoother_->clear();
        showNothing("No audio input: choose one in Audio settings");
        return;
    }
    // Blocks normally arrive (and are read) before the tick; this takes any the wake missed.
    hear();
}

void TunerView::onBlocks()
{
    // A closed input is passed over here; the next tick puts up the message.
    if (parts_.engine != nullptr && tracker_ != nullptr && parts_.inputOpen && parts_.inputOpen()) {
        hear();
    }
}

void TunerView::hear()
{
    // Asked again each time: a drill started and ended elsewhere ends the listening.
    parts_.engine->startListening(training::TrainingEngine::ListenAt::Block);
    parts_.engine->takeListened(taken_);
    const auto block = static_cast<std::size_t>(audio::AudioEngine::kFramesPerBuffer);
    // The smoother gets one reading per piece along with its length, so several blocks taken at
    // once are measured like blocks that came singly. The last piece may be short: with blocks of
    // 512, 1200 samples go as 512, 512 and 176.
    for (std::size_t at = 0; at < taken_.size(); at += block) {
        const std::size_t piece = std::min(block, taken_.size() - at);
        tracker_->push(std::span<const float>(taken_).subspan(at, piece));
        const float shown_Hz = smoother_->update(tracker_->measure().frequency_Hz, piece);
        quietSamples_ = shown_Hz > 0.0f ? 0 : quietSamples_ + piece;
    }
    // With nothing taken there is no new reading, and the page stays as it is.
    if (!taken_.empty()) {
        show(smoother_->shown_Hz());
    }
}

void TunerView::show(float frequency_Hz)
{
    if (frequency_Hz <= 0.0f) {
        // Zero means no pitch. The last note stays until a second of quiet has been counted, which
        // at 44100 Hz is 44100 samples; counting samples ties the hold to the audio heard, not to
        // the tick's pace.
        if (static_cast<float>(quietSamples_) >= kHold_s * trackerRate_Hz_) {
            showNothing("Play a string and let it ring");
        }
        return;
    }
    const float a4_Hz = static_cast<float>(parts_.settings.tunerA4_Hz);
    const detection::TunedNote note = detection::tunedNoteOf(frequency_Hz, a4_Hz);
    // A pitch outside the known notes leaves the previous reading up, and since hear counted it as
    // sound, the hold does not run out meanwhile.
    if (note.midi < theory::lowestMidiNote || note.midi > theory::highestMidiNote) {
        return;
    }
    const theory::Spelling spelling =
        parts_.settings.fretboard.spellingFor(parts_.settings.trainingSelection);
    // Note and offset as one number on the MIDI scale, comparable with the open strings: note 45
    // at -20 cents is 44.8. The needle then stands at 30%.
    const float semitones = static_cast<float>(note.midi) + note.cents / 100.0f;
    setFlag(hearing_, true, "hearing");
    set(status_, "", "status");
    set(noteName_, theory::noteName(note.midi, spelling), "note_name");
    set(centsText_, centsText(note.cents), "cents_text");
    set(frequencyText_, frequencyText(frequency_Hz), "frequency_text");
    set(stringText_, nearestString(parts_.settings.fretboard.tuning, semitones, spelling), "string_text");
    // -50 cents at the left end, +50 at the right; the page glides the needle between readings.
    const double left_percent = std::clamp(50.0 + note.cents, 0.0, 100.0);
    set(needleLeft_,
        files::formatNumber(std::round(left_percent / kNeedleStep_percent) * kNeedleStep_percent) + "%",
        "needle_left");
    // Judged on the unrounded offset, so 3.4 cents reads "+3 cents" and is still not in tune.
    setFlag(inTune_, std::fabs(note.cents) <= kInTune_cents, "in_tune");
}

// Centres the needle but clears in_tune, so the resting needle does not pass for a tuned string.
void TunerView::showNothing(const char* status)
{
    setFlag(hearing_, false, "hearing");
    set(status_, status, "status");
    set(noteName_, "\u2013", "note_name");
    set(centsText_, "", "cents_text");
    set(frequencyText_, "", "frequency_text");
    set(stringText_, "", "string_text");
    set(needleLeft_, "50%", "needle_left");
    setFlag(inTune_, false, "in_tune");
}

void TunerView::changeReference(int step_Hz)
{
    // A reference into the settings, which show reads at each reading, so the next one already
    // uses the new pitch. At either limit the clamp holds the value.
    std::int32_t& a4_Hz = parts_.settings.tunerA4_Hz;
    a4_Hz = std::clamp(a4_Hz + step_Hz, static_cast<std::int32_t>(detection::kLowestA4_Hz),
                       static_cast<std::int32_t>(detection::kHighestA4_Hz));
    set(referenceText_, "A4 = " + std::to_string(a4_Hz) + " Hz", "reference_text");
    // A failed save is only logged; the new reference stays in force in memory.
    if (!settings::saveSettings(parts_.settings) && context() != nullptr) {
        context()->log().Message(dom::Log::LT_WARNING, "Could not save the tuner's reference to '%s'",
                                 settings::settingsFilePath().string().c_str());
    }
}

bool TunerView::onLeave()
{
    stopListening();
    return true;
}

void TunerView::onDestroy()
{
    stopListening();
}

// Ends the listening that onShow and hear ask for. A later hear would start it again.
void TunerView::stopListening()
{
    if (parts_.engine != nullptr) {
        parts_.engine->stopListening();
    }
}

// Marks the variable only on a real change, so steady readings do not make the page update at
// every block.
void TunerView::set(std::string& field, const std::string& value, const char* name)
{
    if (field != value) {
        field = value;
        model().DirtyVariable(name);
    }
}

void TunerView::setFlag(bool& field, bool value, const char* name)
{
    if (field != value) {
        field = value;
        model().DirtyVariable(name);
    }
}

} // namespace ui
