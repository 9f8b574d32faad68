/*
 * Turns the practice history into what the progress page shows. Showing the page, changing the
 * filter or switching the neck's view all run query(), which fetches a fresh report and hands it
 * to showReport(). That method fills the bound strings and flags, then paints the neck, the charts
 * and the tables. Bound variables reach the page by being marked dirty; the rest is written
 * straight into elements looked up in onDocumentLoaded(), with a record of the last text so that
 * equal writes are skipped. An export runs beside this: the file chooser answers through a
 * callback, possibly after the view is gone.
 */
#include "ui/pages/ProgressView.h"

#include "dom/ElementDocument.h"
#include "dom/Markup.h"
#include "history/DueToday.h"
#include "settings/FretboardSettings.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "training/TrainingMode.h"
#include "ui/framework/Navigator.h"
#include "ui/markup/ProgressCharts.h"

#include <array>
#include <cstddef>

namespace ui {

namespace {

const std::string separator = " \u00B7 ";
constexpr const char* suggestedFileName = "fretquill-history.csv";
// The paint methods walk this list to set or clear the "heat-" classes. A level missing here would
// have its class neither set nor removed on the markers.
constexpr std::array<history::Knowledge, 3> knowledgeLevels = {
    history::Knowledge::Poor, history::Knowledge::Fair, history::Knowledge::Good};

// "poor", "fair" or "good": a marker's class is "heat-" and a weakest note's row "level-" before it.
std::string levelName(history::Knowledge level)
{
    // Poor leaves the switch and shares the final return, so a value outside the enum also reads
    // as "poor". With no default label, compilers can warn when a new level has no case.
    switch (level) {
    case history::Knowledge::Good:
        return "good";
    case history::Knowledge::Fair:
        return "fair";
    case history::Knowledge::Poor:
        break;
    }
    return "poor";
}

// Walked like knowledgeLevels, for the "stage-" classes; a new stage must be added here as well as
// in stageName().
constexpr std::array<history::Mastery, 4> masteryStages = {history::Mastery::New, history::Mastery::Learning,
                                                           history::Mastery::Known, history::Mastery::Fluent};

// "new", "learning", "known" or "fluent": a marker's class in the mastery view is "stage-" and it.
std::string stageName(history::Mastery stage)
{
    // New takes the final return, as Poor does in levelName().
    switch (stage) {
    case history::Mastery::Learning:
        return "learning";
    case history::Mastery::Known:
        return "known";
    case history::Mastery::Fluent:
        return "fluent";
    case history::Mastery::New:
        break;
    }
    return "new";
}

// "100,000 notes", "1 note".
std::string plural(int count, const char* one, const char* many)
{
    std::string digits = std::to_string(count);
    // Commas go in from the right, so the places still to come don't shift. 1234567 has seven
    // digits: one goes in at 4, the next at 1, giving 1,234,567. The index is signed because a
    // one-digit count starts at -2, which must end the loop rather than wrap round.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    // Only exactly 1 takes the singular, so zero reads "0 notes".
    return digits + " " + (count == 1 ? one : many);
}

std::string positionTitle(const history::PositionKnowledge& position, theory::Spelling spelling)
{
    // Strings are counted from 0 in the data and from 1 on the page: index 0 at fret 3 reads
    // "string 1, fret 3". The fret is shown as it is, with 0 for the open string.
    return theory::noteName(position.midiNote, spelling) + separator + "string " +
           std::to_string(position.stringIndex + 1) + ", fret " + std::to_string(position.fret) + separator +
           "asked " + std::to_string(position.asked) + separator + charts::percent(position.firstTryRate) +
           " first try" + separator + charts::seconds(position.medianResponse_s);
}

std::string setAsideLine(const history::SetAsideFile& kept)
{
    // The std::string around the choice makes the + signs join strings; two bare literals can't be
    // added.
    return std::string(kept.foreign ? "A file where the practice history belongs was not a Fretquill history"
                                    : "An earlier practice history was damaged") +
           "; it is kept as " + kept.file.string() +
           ", and this page shows the history started after it. Delete it when you no longer need it.";
}

// Rewrites markup only when it changed since it was last written, so showing the same report
// again sends the page nothing.
void setInner(dom::Element* element, std::string& written, std::string markup)
{
    // The record changes only together with the element, so the two can't drift apart. A missing
    // element is passed over and its record stays as it was. Empty markup equals a cleared record,
    // so it causes no write on a fresh document.
    if (element != nullptr && written != markup) {
        element->SetInnerRML(markup);
        written = std::move(markup);
    }
}

} // namespace

// self_ wraps the raw pointer in a shared_ptr that dies with the view; exportCsv() hands out a
// weak_ptr to it as a test of whether the view still exists.
ProgressView::ProgressView(Navigator& navigator, history::PracticeHistory* history,
                           std::function<void(const std::string&, SaveFileChosen)> chooseSaveFile, Now now,
                           const settings::FretboardSettings* fretboard)
    : View(ViewKind::Page, "progress", "ui/progress.rml"), navigator_(navigator), history_(history),
      fretboard_(fretboard), chooseSaveFile_(std::move(chooseSaveFile)), now_(std::move(now)),
      self_(std::make_shared<ProgressView*>(this))
{
}

void ProgressView::bindModel(dom::DataModelConstructor& constructor)
{
    // The members are bound by address, and the names must match those used in the document and in
    // the DirtyVariable() calls further down.
    constructor.Bind("filter", &filterName_);
    constructor.Bind("heat_view", &heatView_);
    constructor.Bind("has_data", &hasData_);
    constructor.Bind("empty_line", &emptyLine_);
    constructor.Bind("notice", &notice_);
    constructor.Bind("set_aside", &setAside_);
    constructor.Bind("summary", &summary_);
    constructor.Bind("practice_time", &practiceTime_);
    constructor.Bind("due_today", &dueToday_);
    constructor.Bind("has_weakest", &hasWeakest_);
    constructor.Bind("has_weakest_by_pitch", &hasWeakestByPitch_);
    constructor.Bind("status", &status_);
    constructor.Bind("status_ok", &statusOk_);

    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    constructor.BindEventCallback("start_training",
                                  callback([this] { navigator_.navigate(ViewId::Training, {}); }));
    constructor.BindEventCallback("export_csv", callback([this] { exportCsv(); }));
    constructor.BindEventCallback(
        "set_filter", [this](dom::DataModelHandle, dom::Event&, const dom::VariantList& arguments) {
            // A call without an argument passes an empty name on, and setFilter() treats that like
            // any name other than "all".
            setFilter(arguments.empty() ? std::string() : arguments.front().Get<std::string>());
        });
    constructor.BindEventCallback(
        "set_view", [this](dom::DataModelHandle, dom::Event&, const dom::VariantList& arguments) {
            // Without an argument the empty name selects the "level" view.
            setHeatView(arguments.empty() ? std::string() : arguments.front().Get<std::string>());
        });
}

void ProgressView::onDocumentLoaded(dom::ElementDocument& document)
{
    // The sharps here are only a starting point: onShow() passes the chosen spelling and the
    // current tuning to showNeck() before a report is painted.
    board_ = board::build(document, tuning(), theory::Spelling::Sharps);
    // A newly loaded document holds nothing that was written into the earlier one, so the records
    // must start empty too. A stale record equal to the new markup would make setInner() skip the
    // write and leave the new element unfilled.
    labelsWritten_ = {};
    titlesWritten_ = {};
    accuracyWritten_.clear();
    responseWritten_.clear();
    stageWritten_.clear();
    weakRowsWritten_.clear();
    weakPitchRowsWritten_.clear();
    // An id the document lacks gives null, which setInner() passes over, so a page without one of
    // the charts still shows the others.
    accuracyChart_ = document.GetElementById("accuracy-chart");
    responseChart_ = document.GetElementById("response-chart");
    stageChart_ = document.GetElementById("stage-chart");
    weakRows_ = document.GetElementById("weak-rows");
    weakPitchRows_ = document.GetElementById("weak-pitch-rows");
}

// The names follow the chosen sign, with no selection to take a key from.
theory::Spelling ProgressView::spelling() const
{
    // Without settings, or with a choice other than Flats, names are spelled with sharps.
    return fretboard_ != nullptr && fretboard_->accidentals == theory::Accidentals::Flats
               ? theory::Spelling::Flats
               : theory::Spelling::Sharps;
}

// The history keeps a target's note and string: its place on the neck is where the player's
// guitar, in the tuning it is in now, sounds that note on that string.
theory::Tuning ProgressView::tuning() const
{
    return fretboard_ != nullptr ? fretboard_->tuning : theory::standardTuning();
}

void ProgressView::onShow(const Parameters&)
{
    // The result of an earlier export doesn't carry over to the next visit. It needs no dirty mark
    // of its own, since query() ends in showReport(), which marks all variables.
    status_.clear();
    // The neck is laid out before query() paints it, because tuning, spelling and hand may have
    // changed in the settings since the last visit.
    board::showNeck(board_, tuning(), spelling(), fretboard_ != nullptr && fretboard_->leftHanded);
    if (board_.scroll != nullptr) {
        // Every visit starts with the neck scrolled back to its left end.
        board_.scroll->SetScrollLeft(0);
    }
    query();
}

void ProgressView::setFilter(const std::string& name)
{
    // All is set first and stands for the name "all"; another name goes through
    // parseTrainingMode(), which decides what an unknown one means. A training mode without a case
    // here would leave the filter at All.
    filter_ = history::ModeFilter::All;
    if (name != "all") {
        switch (training::parseTrainingMode(name)) {
        case training::TrainingMode::Fretboard:
            filter_ = history::ModeFilter::Fretboard;
            break;
        case training::TrainingMode::Ear:
            filter_ = history::ModeFilter::Ear;
            break;
        case training::TrainingMode::EveryPlace:
            filter_ = history::ModeFilter::EveryPlace;
            break;
        case training::TrainingMode::DegreesByEar:
            filter_ = history::ModeFilter::DegreesByEar;
            break;
        }
    }
    query();
}

void ProgressView::setHeatView(const std::string& name)
{
    // Names other than "mastery" fall back to "level", so the member only ever holds the two
    // values. The report isn't kept between calls, so switching the view queries the history again
    // to repaint.
    heatView_ = name == "mastery" ? "mastery" : "level";
    query();
}

void ProgressView::query()
{
    // The bound name is derived back from the filter rather than kept from setFilter()'s argument,
    // so the page shows the filter really in use. A filter with no mode of its own reads "all".
    const std::optional<training::TrainingMode> mode = history::modeOf(filter_);
    filterName_ = mode ? std::string(training::trainingModeText(*mode)) : "all";
    // An unusable history still answers, with an empty report; the notice says why.
    const history::ProgressReport report =
        history_ != nullptr ? history_->progress(filter_, now_(), tuning()) : history::ProgressReport{};
    // The limit passed is endOfToday(), not the present moment, so a position that falls due later
    // today is already counted.
    const std::int32_t due =
        history_ != nullptr ? history_->dueCount(filter_, history::endOfToday(now_())) : 0;
    // Zero gets its own sentence; otherwise 1 gives "1 position due today" and 1200 gives "1,200
    // positions due today".
    dueToday_ = due == 0 ? "No positions due today" : plural(due, "position", "positions") + " due today";
    // Read after the two queries above, so it reflects the state they leave the history in.
    notice_ = history_ == nullptr ? "There is no practice history in this session." : history_->lastError();
    setAside_.clear();
    // The choice yields a vector by value, which the loop keeps alive until it ends; with no
    // history it is empty and the line stays blank.
    for (const history::SetAsideFile& kept :
         history_ != nullptr ? history_->setAsideFiles() : std::vector<history::SetAsideFile>{}) {
        // A space goes before each sentence but the first, so several files read as one paragraph.
        setAside_ += std::string(setAside_.empty() ? "" : " ") + setAsideLine(kept);
    }
    showReport(report);
}

void ProgressView::showReport(const history::ProgressReport& report)
{
    // The page has data when the report counts at least one target, whatever the practice time
    // says.
    hasData_ = report.targets > 0;
    // The line is chosen even when there is data; has_data tells the page whether to show it.
    if (filter_ == history::ModeFilter::Fretboard) {
        emptyLine_ = "No fretboard drills in the last 30 days.";
    } else if (filter_ == history::ModeFilter::Ear) {
        emptyLine_ = "No ear drills in the last 30 days.";
    } else if (filter_ == history::ModeFilter::EveryPlace) {
        emptyLine_ = "No \u201CEvery place\u201D drills in the last 30 days.";
    } else if (filter_ == history::ModeFilter::DegreesByEar) {
        emptyLine_ = "No scale degree drills in the last 30 days.";
    } else {
        // Only the unfiltered page tells a player who has paused from a new one: practice time
        // above zero means drills were played at some point, though none count in the last 30
        // days.
        emptyLine_ = report.practice_s > 0.0 ? "No drills in the last 30 days."
                                             : "Your progress shows up here once you have played a drill.";
    }
    summary_ = plural(report.targets, "note", "notes") + " found in the last 30 days";
    practiceTime_ = charts::duration(report.practice_s);
    hasWeakest_ = !report.weakest.empty();
    hasWeakestByPitch_ = !report.weakestByPitch.empty();

    // Both views paint the same markers, so exactly one of them runs for a report, and it must
    // clear the other's classes.
    if (heatView_ == "mastery") {
        paintMastery(report);
    } else {
        paintBoard(report);
    }
    setInner(stageChart_, stageWritten_, charts::stageChart(report.days, "stages"));
    setInner(accuracyChart_, accuracyWritten_,
             charts::dayChart(report.days, charts::Measure::Accuracy, "accuracy"));
    setInner(responseChart_, responseWritten_,
             charts::dayChart(report.days, charts::Measure::Response, "response"));
    paintWeakest(report);
    // Done last, when all the bound members are filled. Without a model handle the values simply
    // wait in the members.
    if (model()) {
        model().DirtyAllVariables();
    }
}

void ProgressView::paintBoard(const history::ProgressReport& report)
{
    // The report is a flat list, but the markers are visited by string and fret, so it is first
    // spread over a grid where null means nothing to show. The pointers refer into the report,
    // which outlives this call.
    board::Elements::PerPosition<const history::PositionKnowledge*> known{};
    for (const history::PositionKnowledge& position : report.positions) {
        // Places outside the drawn neck, such as a fret beyond its last one, are dropped here;
        // without the check they would index past the grid.
        if (position.stringIndex >= 0 && position.stringIndex < board::stringCount && position.fret >= 0 &&
            position.fret < board::fretCount) {
            known[static_cast<std::size_t>(position.stringIndex)][static_cast<std::size_t>(position.fret)] =
                &position;
        }
    }
    for (std::size_t s = 0; s < known.size(); ++s) {
        for (std::size_t f = 0; f < known[s].size(); ++f) {
            dom::Element* marker = board_.markers[s][f];
            if (marker == nullptr) {
                continue;
            }
            const history::PositionKnowledge* position = known[s][f];
            // Set both ways, so a place that has left the report since the last painting is hidden
            // again.
            marker->SetClass("hidden", position == nullptr);
            for (const history::Mastery stage : masteryStages) {
                // Left from paintMastery(), a stage class would sit beside the heat class and the
                // marker would carry two colours.
                marker->SetClass("stage-" + stageName(stage), false);
            }
            for (const history::Knowledge level : knowledgeLevels) {
                // At most one level matches, so setting and clearing in one pass leaves a marker
                // with a single heat class, or none when it is hidden.
                marker->SetClass("heat-" + levelName(level), position != nullptr && position->level == level);
            }
            if (position == nullptr) {
                // A hidden marker keeps its old label and title. Their records still match it, so
                // nothing is rewritten if the same place comes back unchanged.
                continue;
            }
            setInner(marker, labelsWritten_[s][f],
                     dom::escapeMarkup(theory::pitchClassName(position->midiNote, spelling())));
            std::string title = positionTitle(*position, spelling());
            // The title is an attribute, which setInner() can't write, so it gets the same
            // comparison by hand.
            if (titlesWritten_[s][f] != title) {
                marker->SetAttribute("title", title);
                titlesWritten_[s][f] = std::move(title);
            }
        }
    }
}

// Every place ever asked on its string in its stage's colour; new places stay plain wood.
void ProgressView::paintMastery(const history::ProgressReport& report)
{
    // Spreads the list over a grid as paintBoard() does, with the same bounds check, but from the
    // report's mastery list, which can hold other places than its positions.
    board::Elements::PerPosition<const history::PositionMastery*> staged{};
    for (const history::PositionMastery& position : report.mastery) {
        if (position.stringIndex >= 0 && position.stringIndex < board::stringCount && position.fret >= 0 &&
            position.fret < board::fretCount) {
            staged[static_cast<std::size_t>(position.stringIndex)][static_cast<std::size_t>(position.fret)] =
                &position;
        }
    }
    for (std::size_t s = 0; s < staged.size(); ++s) {
        for (std::size_t f = 0; f < staged[s].size(); ++f) {
            dom::Element* marker = board_.markers[s][f];
            if (marker == nullptr) {
                continue;
            }
            const history::PositionMastery* position = staged[s][f];
            marker->SetClass("hidden", position == nullptr);
            for (const history::Knowledge level : knowledgeLevels) {
                // Clears what paintBoard() may have set, for the same reason that it clears the
                // stage classes.
                marker->SetClass("heat-" + levelName(level), false);
            }
            for (const history::Mastery stage : masteryStages) {
                marker->SetClass("stage-" + stageName(stage),
                                 position != nullptr && position->stage == stage);
            }
            if (position == nullptr) {
                continue;
            }
            // The label records are shared with paintBoard(): a place shown in both views has the
            // same label, so switching between them doesn't rewrite it.
            setInner(marker, labelsWritten_[s][f],
                     dom::escapeMarkup(theory::pitchClassName(position->midiNote, spelling())));
            // Ends in the stage where paintBoard() gives the figures: index 1 at fret 5 reads
            // "string 2, fret 5" and then, say, "known". Switching views therefore changes the
            // title.
            std::string title = theory::noteName(position->midiNote, spelling()) + separator + "string " +
                                std::to_string(position->stringIndex + 1) + ", fret " +
                                std::to_string(position->fret) + separator + stageName(position->stage);
            if (titlesWritten_[s][f] != title) {
                marker->SetAttribute("title", title);
                titlesWritten_[s][f] = std::move(title);
            }
        }
    }
}

void ProgressView::paintWeakest(const history::ProgressReport& report)
{
    // Note, string (on the first table only), asked, first try, median response.
    const theory::Spelling spelled = spelling();
    const theory::Tuning strings = tuning();
    // One builder serves both tables. It holds the tuning by reference, which is fine as it is
    // only called within this method.
    const auto rows = [spelled, &strings](const std::vector<history::WeakNote>& notes, bool withString) {
        std::string markup;
        for (const history::WeakNote& note : notes) {
            // The class comes from levelName()'s fixed words and needs no escaping, unlike the
            // note names and string labels.
            markup += "<tr class='level-" + levelName(note.level) + "'><td class='weak-note'>" +
                      dom::escapeMarkup(theory::noteName(note.midiNote, spelled)) + "</td>";
            // The table by pitch has no string column, so its rows must leave the cell out to line
            // up.
            if (withString) {
                markup +=
                    "<td>" + dom::escapeMarkup(strings.stringLabel(note.stringIndex, spelled)) + "</td>";
            }
            markup += "<td class='number'>" + std::to_string(note.asked) + "</td><td class='number'>" +
                      charts::percent(note.firstTryRate) + "</td><td class='number'>" +
                      charts::seconds(note.medianResponse_s) + "</td></tr>";
        }
        return markup;
    };
    // An empty list gives empty markup, which removes the rows of an earlier report.
    setInner(weakRows_, weakRowsWritten_, rows(report.weakest, true));
    setInner(weakPitchRows_, weakPitchRowsWritten_, rows(report.weakestByPitch, false));
}

void ProgressView::exportCsv()
{
    // Cleared first, so the two refusals below show as failures; only a finished export sets it.
    statusOk_ = false;
    if (history_ == nullptr) {
        status_ = "There is no practice history to export.";
    } else if (!chooseSaveFile_) {
        status_ = "This system offers no way to choose a file.";
    } else {
        std::weak_ptr<ProgressView*> self = self_;
        chooseSaveFile_(suggestedFileName, [self](const std::filesystem::path& file) {
            // The lock fails once the view is gone, because self_ is the only lasting owner, and a
            // late answer is then dropped.
            if (const auto view = self.lock()) {
                (*view)->exported(file);
            }
        });
        // The outcome isn't known yet: exported() sets the status and marks it when the answer
        // comes.
        return;
    }
    model().DirtyVariable("status");
    model().DirtyVariable("status_ok");
}

void ProgressView::exported(const std::filesystem::path& file)
{
    // An empty path leaves the status text as it was.
    if (file.empty() || history_ == nullptr) {
        return; // the user cancelled
    }
    statusOk_ = history_->exportCsv(file);
    if (statusOk_) {
        status_ = "History written to " + file.string();
    } else {
        // The history's own error is preferred, with a general sentence when it gives none, so a
        // failure is not shown as a blank line.
        status_ =
            history_->lastError().empty() ? "The history could not be exported." : history_->lastError();
    }
    model().DirtyVariable("status");
    model().DirtyVariable("status_ok");
}

} // namespace ui
