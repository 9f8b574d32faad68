/*
 * Checks the guitar input by asking for each string open and then at the 12th fret, and judging
 * what the detector hears. restart() clears the state and showPrompt() opens a turn; onTick()
 * feeds samples to the detector, hear() decides whether a note ends the turn, and finishString()
 * stores the result. After the last one finish() writes the verdict, the report file and the
 * table. The size of results_ is the turn number, so adding a result is what moves the check on.
 * fed_ counts the samples heard since the restart and serves as the clock for turns and latencies.
 */
#include "ui/pages/SelfTestView.h"

#include "audio/AudioEngine.h"
#include "dom/Context.h"
#include "dom/DataModelHandle.h"
#include "dom/Element.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "dom/Log.h"
#include "dom/Markup.h"
#include "files/AtomicFile.h"
#include "settings/AppSettings.h"
#include "theory/Notes.h"
#include "training/TrainingEngine.h"
#include "ui/framework/Navigator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ui {

namespace {

constexpr std::size_t kStrings = 6;
// Turns 0 to 5 are the open strings, turns 6 to 11 the same strings at the 12th fret.
constexpr std::size_t kTurns = 2 * kStrings;
// A pluck peaking under -30 dBFS (amplitude) leaves the detectors little to go on; -12 dBFS is
// where a good interface gain puts one.
constexpr float kLowPeak = 0.0316f;
constexpr double kGoodPeak_dBFS = -12.0;
// A noise floor over -40 dBFS (amplitude) hides soft plucks and their partials.
constexpr float kHighFloor = 0.01f;
constexpr std::int32_t kPeaksPerTick = 9;

double dBFS(float amplitude)
{
    // The lower limit keeps the logarithm away from zero, so silence reads -120 dB instead of
    // minus infinity. An amplitude of 0.1 gives -20.
    return 20.0 * std::log10(std::max(amplitude, 1e-6f));
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: 1, 2, 3, 4 gives 3. An empty list gives zero, so callers that must tell the
// two apart check first.
template <typename T> T median(std::vector<T> values)
{
    if (values.empty()) {
        return T{};
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

const char* octaveText(SelfTestView::Octave octave)
{
    switch (octave) {
    case SelfTestView::Octave::Right:
        return "right";
    case SelfTestView::Octave::OctaveOff:
        return "an octave off";
    case SelfTestView::Octave::NotHeard:
        break;
    }
    return "not heard";
}

std::string format(const char* pattern, double value)
{
    // The pattern must take exactly one double. Longer text is cut at 31 characters rather than
    // written past the end.
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

SelfTestView::SelfTestView(Navigator& navigator, TunerParts parts, std::filesystem::path reportFolder)
    : View(ViewKind::Page, "self_test", "ui/self_test.rml"), navigator_(navigator), parts_(std::move(parts)),
      reportFolder_(std::move(reportFolder))
{
}

void SelfTestView::bindModel(dom::DataModelConstructor& constructor)
{
    constructor.Bind("done", &done_);
    constructor.Bind("prompt", &prompt_);
    constructor.Bind("progress", &progress_);
    constructor.Bind("last_result", &lastResult_);
    constructor.Bind("verdict", &verdict_);
    constructor.Bind("report_path", &reportPath_);
    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    // Null means that the player gave up on the turn; finishString() then looks for another note
    // kept from it.
    constructor.BindEventCallback("skip", callback([this] { finishString(nullptr); }));
    constructor.BindEventCallback("again", callback([this] { restart(); }));
}

void SelfTestView::onDocumentLoaded(dom::ElementDocument& document)
{
    listen(&document, "keydown", [this](dom::Event& event) {
        // A held key sends repeats, and these must not go back more than once.
        if (event.GetParameter<bool>("repeat", false)) {
            return;
        }
        const int key = event.GetParameter<int>("key_identifier", dom::Input::KI_UNKNOWN);
        if (key == dom::Input::KI_ESCAPE) {
            navigator_.back();
        }
    });
}

void SelfTestView::onShow(const Parameters& parameters)
{
    restart();
    View::onShow(parameters);
}

void SelfTestView::restart()
{
    // Emptying the results puts the check back on turn 0, since their number is the turn.
    results_.clear();
    step_ = Step::Playing;
    set(verdict_, "", "verdict");
    set(reportPath_, "", "report_path");
    set(lastResult_, "", "last_result");
    showRows("");
    // Without an engine there is no detector, so onTick() does nothing, but the prompts still show
    // and can be skipped.
    if (parts_.engine != nullptr) {
        // The detector, the ring and fed_ are renewed together, because the detector's onset
        // positions are compared with fed_. Keeping one of them would mix two different counts.
        detector_ = detection::makeNoteNamer(detection::DetectorKind::Fast, parts_.engine->sampleRate(),
                                             parts_.engine->detectionConfig());
        ring_.discardAll();
        fed_ = 0;
        parts_.engine->startListening();
    }
    // Comes after fed_ is reset, as showPrompt() copies it as the start of the turn.
    showPrompt();
}

void SelfTestView::showPrompt()
{
    // Notes that began before this sample belong to the turn before, and onTick() ignores them.
    turnStart_ = fed_;
    other_.reset();
    peak_ = 0.0f;
    // Starts at full scale so that the first lower level replaces it, just as the peak starts at
    // zero to be raised.
    floor_ = 1.0f;
    peaksSeen_ = 0;
    const std::size_t turn = results_.size();
    const bool done = turn >= kTurns;
    if (done_ != done) {
        done_ = done;
        model().DirtyVariable("done");
    }
    // The last prompt and progress text stay in place; the page goes by done_.
    if (done) {
        return;
    }
    // Runs from string 6 down to string 1, twice: turn 0 gives index 5, turn 5 gives 0 and turn 6
    // gives 5 again. hear() and finishString() repeat this sum and must agree with it, or the note
    // asked for is not the one judged.
    const int stringIndex = static_cast<int>(kStrings - 1 - turn % kStrings);
    const int fret = turn < kStrings ? 0 : 12;
    const int note = parts_.settings.fretboard.tuning.positionNote(stringIndex, fret);
    const std::string name =
        theory::noteName(note, parts_.settings.fretboard.spellingFor(parts_.settings.trainingSelection));
    set(prompt_,
        "Play string " + std::to_string(stringIndex + 1) + (fret == 0 ? " open (" : " at the 12th fret (") +
            name + ")",
        "prompt");
    set(progress_, "String " + std::to_string(turn + 1) + " of " + std::to_string(kTurns), "progress");
}

void SelfTestView::onTick()
{
    if (step_ != Step::Playing || parts_.engine == nullptr || detector_ == nullptr) {
        return;
    }
    parts_.engine->startListening();
    parts_.engine->takeListened(taken_);
    // Heard block by block as the callback brought them, so the latency is the pluck's to its
    // name, not to the tick that found it.
    for (std::size_t at = 0; at < taken_.size();) {
        // The last piece may be shorter: if a buffer held 256 frames, 1000 samples would go in as
        // 256, 256, 256 and 232.
        const std::size_t piece =
            std::min<std::size_t>(taken_.size() - at, audio::AudioEngine::kFramesPerBuffer);
        ring_.write(taken_.data() + at, piece);
        // Counted before the detector runs, so the latency includes the piece that brought the
        // name, and a turn opened by hear() starts at the next piece.
        fed_ += piece;
        at += piece;
        // The onset test keeps a string still ringing from the last turn from answering this one.
        if (detector_->update(ring_) && detector_->state() == detection::DetectorState::NoteDetected &&
            detector_->note().onsetSample >= turnStart_) {
            hear(detector_->note());
        }
    }
    // The loudest level stands for the pluck and the quietest for the noise floor; the count tells
    // whether there was a reading at all.
    for (const float level : parts_.engine->latestPeaks(kPeaksPerTick)) {
        peak_ = std::max(peak_, level);
        floor_ = std::min(floor_, level);
        ++peaksSeen_;
    }
}

// A note an octave or less from the one asked ends the turn; another (a partial, a string
// touched by the hand) is kept, and is what a skip reports, so the player can pluck again.
void SelfTestView::hear(const detection::DetectedNote& note)
{
    // This note may end the turn before onTick() reaches its own level readings, so the peak is
    // brought up to date first. Otherwise a quickly named pluck would be stored with too low a
    // level.
    for (const float level : parts_.engine->latestPeaks(kPeaksPerTick)) {
        peak_ = std::max(peak_, level);
    }
    const std::size_t turn = results_.size();
    const int expected = parts_.settings.fretboard.tuning.positionNote(
        static_cast<int>(kStrings - 1 - turn % kStrings), turn < kStrings ? 0 : 12);
    const int off = note.midi - expected;
    // With note 40 asked, 40, 52 and 28 end the turn, while 47 is only kept.
    if (off == 0 || off == 12 || off == -12) {
        finishString(&note);
    } else if (!other_) {
        // Only the first such note of a turn is kept; later ones don't replace it.
        other_ = note;
    }
}

void SelfTestView::finishString(const detection::DetectedNote* heard)
{
    if (heard == nullptr && other_) {
        // Copied out before the reset, since a pointer into other_ would no longer refer to a
        // note. The second call then stores it like one that was heard.
        const detection::DetectedNote kept = *other_;
        other_.reset();
        finishString(&kept);
        return;
    }
    // Samples left over in onTick()'s loop, or a skip, can still lead here after the last turn,
    // and must not add a thirteenth result.
    if (step_ != Step::Playing || results_.size() >= kTurns) {
        return;
    }
    const std::size_t turn = results_.size();
    const int stringIndex = static_cast<int>(kStrings - 1 - turn % kStrings);
    Result result;
    result.expected = parts_.settings.fretboard.tuning.positionNote(stringIndex, turn < kStrings ? 0 : 12);
    result.peak = peak_;
    result.measured = peaksSeen_ > 0;
    // With no reading, floor_ still holds its starting value of full scale, which would look like
    // heavy noise; zero is stored instead and verdict() leaves it out.
    result.noiseFloor = result.measured ? floor_ : 0.0f;
    const theory::Spelling spelling =
        parts_.settings.fretboard.spellingFor(parts_.settings.trainingSelection);
    if (heard != nullptr) {
        result.heard = heard->midi;
        result.cents = heard->cents;
        const float rate_Hz = parts_.engine != nullptr ? parts_.engine->sampleRate() : 44100.0f;
        // Time from the pluck's onset to the samples fed so far: 2205 samples at 44100 Hz are 50
        // ms. The std::min makes an onset beyond fed_ count as zero.
        result.latency_ms = static_cast<double>(fed_ - std::min(fed_, heard->onsetSample)) * 1000.0 / rate_Hz;
        const int off = heard->midi - result.expected;
        // A note kept for a skip can be further off than an octave. It is marked NotHeard, though
        // its number, cents and latency stay in the result.
        result.octave = off == 0                    ? Octave::Right
                        : (off == 12 || off == -12) ? Octave::OctaveOff
                                                    : Octave::NotHeard;
        set(lastResult_,
            "Heard " + theory::noteName(heard->midi, spelling) + format(", %+.0f cents", heard->cents) +
                format(", %.0f ms: ", result.latency_ms) + octaveText(result.octave),
            "last_result");
    } else {
        set(lastResult_, "Skipped: not heard", "last_result");
    }
    // Must come before showPrompt(), which reads the number of results to choose the next turn.
    results_.push_back(result);
    // After the last result finish() writes the outcome, and showPrompt() then sets done_ instead
    // of asking for another string.
    if (results_.size() >= kTurns) {
        finish();
    }
    showPrompt();
}

std::string SelfTestView::verdict() const
{
    std::vector<float> peaks;
    std::vector<float> floors;
    std::vector<double> latencies;
    for (const Result& result : results_) {
        // Peaks and latencies come only from turns with a note, but a skipped turn still tells
        // about the noise.
        if (result.heard >= 0) {
            peaks.push_back(result.peak);
            latencies.push_back(result.latency_ms);
        }
        if (result.measured) {
            floors.push_back(result.noiseFloor);
        }
    }
    // The tests run from the gravest finding down, and the first that applies is the whole
    // verdict: a low level hides a high noise floor.
    if (peaks.empty()) {
        return "Nothing was heard: check the input channel and the gain";
    }
    const float peak = median(peaks);
    if (peak < kLowPeak) {
        // Rounded to steps of 3 dB: a median peak of 0.01 is -40 dBFS, 28 dB below the goal, and
        // gives 27. As this branch needs a peak under kLowPeak, the advice is never below 18.
        const double raise_dB = 3.0 * std::round((kGoodPeak_dBFS - dBFS(peak)) / 3.0);
        return "Input level low: raise the gain by about " + format("%.0f", raise_dB) + " dB";
    }
    // The quietest moment of the whole check is the input's own noise: at any other a string may
    // still ring.
    if (!floors.empty() && *std::min_element(floors.begin(), floors.end()) > kHighFloor) {
        return "Noise floor high";
    }
    return "Works: median " + format("%.0f", median(latencies)) + " ms";
}

std::string SelfTestView::reportText() const
{
    const theory::Spelling spelling =
        parts_.settings.fretboard.spellingFor(parts_.settings.trainingSelection);
    std::string text = "Fretquill input check\n\nstring  asked  heard  cents  latency  octave         peak   "
                       "  noise floor\n";
    for (std::size_t i = 0; i < results_.size(); ++i) {
        const Result& r = results_[i];
        char line[160];
        // The widths match the heading above, so both must change together. The string number runs
        // as in the prompts: row 0 gives 6 and row 7 gives 5. The temporary names live until the
        // call ends, so their c_str() pointers hold.
        std::snprintf(
            line, sizeof line, "%-7d %-6s %-6s %+5.0f  %5.0f ms  %-13s  %5.1f dB  %5.1f dB\n",
            static_cast<int>(kStrings - i % kStrings), theory::noteName(r.expected, spelling).c_str(),
            r.heard >= 0 ? theory::noteName(r.heard, spelling).c_str() : "-", static_cast<double>(r.cents),
            r.latency_ms, octaveText(r.octave), dBFS(r.peak), dBFS(r.noiseFloor));
        text += line;
    }
    return text + "\n" + verdict() + "\n";
}

void SelfTestView::finish()
{
    // Set before the rest, so that onTick() and finishString() take nothing more for this check.
    step_ = Step::Done;
    if (parts_.engine != nullptr) {
        parts_.engine->stopListening();
    }
    set(verdict_, verdict(), "verdict");
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // Local time to the second in the name keeps checks run at different times in files of their
    // own, which sort by date.
    std::strftime(name, sizeof name, "input-check-%Y-%m-%d-%H%M%S.txt", &local);
    const std::filesystem::path file = reportFolder_ / name;
    std::error_code error;
    // This overload reports through error instead of throwing, and a folder that already exists is
    // no error. If it fails, the write is not tried and the page names the folder.
    std::filesystem::create_directories(reportFolder_, error);
    set(reportPath_,
        !error && files::writeFileAtomically(file, reportText())
            ? "Report saved as " + file.string()
            : "The report could not be saved in " + reportFolder_.string(),
        "report_path");
    std::string rows;
    for (const Result& r : results_) {
        // Note, cents and latency show a dash when nothing was heard, while the levels are given
        // for every turn.
        rows += "<tr><td>" + dom::escapeMarkup(theory::midiNoteName(r.expected)) + "</td><td>" +
                (r.heard >= 0 ? dom::escapeMarkup(theory::midiNoteName(r.heard)) : std::string("\u2013")) +
                "</td><td>" + (r.heard >= 0 ? format("%+.0f", r.cents) : "\u2013") + "</td><td>" +
                (r.heard >= 0 ? format("%.0f ms", r.latency_ms) : "\u2013") + "</td><td>" +
                octaveText(r.octave) + "</td><td>" + format("%.0f dB", dBFS(r.peak)) + "</td><td>" +
                format("%.0f dB", dBFS(r.noiseFloor)) + "</td></tr>";
    }
    showRows(rows);
}

void SelfTestView::showRows(const std::string& markup)
{
    // Without a loaded document or without the table there is nothing to fill, and the call does
    // nothing.
    dom::Element* table = document() != nullptr ? document()->GetElementById("result-rows") : nullptr;
    if (table != nullptr) {
        table->SetInnerRML(markup);
    }
}

bool SelfTestView::onLeave()
{
    // Leaving in the middle of a check must stop the listening that restart() and onTick() asked
    // for; after finish() it is simply asked again.
    if (parts_.engine != nullptr) {
        parts_.engine->stopListening();
    }
    // Leaving is never refused, even with a check half done.
    return true;
}

void SelfTestView::onDestroy()
{
    // Covers a view destroyed without being left first; the answer doesn't matter here.
    onLeave();
}

void SelfTestView::set(std::string& field, const std::string& value, const char* name)
{
    // Marks the variable only on a real change. The name must be the one bindModel() bound to this
    // same field, or the page keeps the old text.
    if (field != value) {
        field = value;
        model().DirtyVariable(name);
    }
}

} // namespace ui
