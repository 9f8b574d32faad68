/*
 * Keeps a drawn fretboard, twelve degree chips, three select boxes and the bound texts in line
 * with one note selection. Loading the document builds the markup and caches element pointers.
 * From then on a click or model event changes selection_ and calls edited(), which redraws through
 * refresh() and, in reference mode, stores and saves the selection. refresh() derives what is
 * shown from selection_ and the fretboard settings, so handlers need not touch the elements
 * themselves. Work that a select box cannot take during its own change event waits for onTick().
 */
#include "ui/pages/NotePickerView.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Event.h"
#include "dom/Log.h"
#include "dom/Markup.h"
#include "settings/AppSettings.h"
#include "settings/FretboardSettings.h"
#include "theory/Catalogue.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "ui/framework/Navigator.h"

#include <algorithm>

namespace ui {

namespace {

const std::string separator = " \u00B7 ";
// How far one wheel line moves the frets, in CSS px. Offsets are CSS px already, so the window's
// scale factor does not enter: a notch moves the same distance on a doubled screen.
constexpr double wheelLine_px = 60.0;

bool inPattern(const theory::PatternDef& pattern, int interval)
{
    return std::find(pattern.intervals.begin(), pattern.intervals.end(), interval) != pattern.intervals.end();
}

// The role of an interval: every note of the chromatic scale is a scale note.
const char* roleOf(const theory::NoteSelection& selection, int interval)
{
    // Tested before the root, so interval 0 of the chromatic scale is "scale" as well. In a major
    // scale interval 0 gives "root", 4 gives "scale" and 3 gives "chromatic".
    if (selection.isChromatic()) {
        return "scale";
    }
    if (interval == 0) {
        return "root";
    }
    return inPattern(selection.pattern(), interval) ? "scale" : "chromatic";
}

void setRole(dom::Element& element, const char* role)
{
    // All three classes are set each time, which removes the role the element had before. The
    // string_view makes this a comparison of text, not of pointers.
    for (const char* name : {"root", "scale", "chromatic"}) {
        element.SetClass(name, std::string_view(name) == role);
    }
}

// The first element from target upwards that carries the attribute, or null.
dom::Element* carrying(dom::Element* target, const char* attribute)
{
    // A click usually lands on an inner element, such as the "chip-main" div, while the attribute
    // sits on its parent.
    for (dom::Element* element = target; element != nullptr; element = element->GetParentNode()) {
        if (element->HasAttribute(attribute)) {
            return element;
        }
    }
    return nullptr;
}

// Tab stops at the element, and Space and Enter press it (the page treats role "button" so).
void pressable(dom::Element* element)
{
    if (element != nullptr) {
        element->SetAttribute("tabindex", "0");
        element->SetAttribute("role", "button");
    }
}

std::string argument(const dom::VariantList& arguments)
{
    // No argument reads as an empty string, which setLabels() turns into degrees and setType()
    // into a scale.
    return arguments.empty() ? std::string() : arguments.front().Get<std::string>();
}

} // namespace

// Leaves settings_ null, which is what referenceMode() tests: this view never saves.
NotePickerView::NotePickerView(Navigator& navigator, const settings::FretboardSettings& fretboard)
    : View(ViewKind::Dialog, "note_picker", "ui/note_picker.rml"), navigator_(navigator),
      fretboard_(&fretboard)
{
}

// fretboard_ points into the same settings object, so the next refresh() draws with whatever
// tuning, hand and spelling it holds then.
NotePickerView::NotePickerView(Navigator& navigator, settings::AppSettings& settings)
    : View(ViewKind::Page, "fretboard_reference", "ui/fretboard_reference.rml"), navigator_(navigator),
      settings_(&settings), fretboard_(&settings.fretboard)
{
}

theory::Spelling NotePickerView::spelling() const
{
    return fretboard().spellingFor(selection_);
}

void NotePickerView::bindModel(dom::DataModelConstructor& constructor)
{
    // The model binds the addresses of these members; refresh() rewrites them and then marks them
    // dirty so the page reads them again.
    constructor.Bind("subtitle", &subtitle_);
    constructor.Bind("summary", &summary_);
    constructor.Bind("note_names", &noteNames_);
    constructor.Bind("label_mode", &labelMode_);
    constructor.Bind("pattern_type", &patternType_);
    constructor.Bind("degree_button", &degreeButton_);
    constructor.Bind("is_scale", &isScale_);
    constructor.Bind("is_chromatic_scale", &isChromaticScale_);
    constructor.Bind("has_notes", &hasNotes_);

    constructor.BindEventCallback("ok", callback([this] { accept(); }));
    // The result carries no selection, so the edits made in the dialog do not reach the caller;
    // accept() is the path that passes them on.
    constructor.BindEventCallback("cancel", callback([this] { navigator_.closeDialog({}); }));
    constructor.BindEventCallback("back", callback([this] { navigator_.back(); }));
    constructor.BindEventCallback("set_labels",
                                  [this](dom::DataModelHandle, dom::Event&,
                                         const dom::VariantList& arguments) { setLabels(arguments); });
    constructor.BindEventCallback(
        "set_type",
        [this](dom::DataModelHandle, dom::Event&, const dom::VariantList& arguments) { setType(arguments); });
    constructor.BindEventCallback("all_strings", callback([this] {
                                      selection_.strings.fill(true);
                                      edited();
                                  }));
    constructor.BindEventCallback("clear_positions", callback([this] { clearPositions(); }));
    constructor.BindEventCallback("reset_degrees", callback([this] {
                                      selection_.resetDegrees();
                                      edited();
                                  }));
    constructor.BindEventCallback("clear_degrees", callback([this] { clearDegrees(); }));
}

void NotePickerView::accept()
{
    Result result;
    result.status = Result::Status::Accepted;
    result.selection = selection_;
    navigator_.closeDialog(std::move(result));
}

void NotePickerView::clearPositions()
{
    selection_.strings.fill(false);
    // A fret range cannot be empty, so it shrinks to the lowest fret. It is the switched-off
    // strings that leave no position inside. The anchor moves too, or the next shift-click would
    // stretch the range from an old fret.
    selection_.fretFrom = selection_.fretTo = selection_.fretAnchor = theory::lowestFret;
    edited();
}

void NotePickerView::clearDegrees()
{
    selection_.degrees.fill(false);
    // Switching degrees off by hand leaves the named preset, so the preset box has to show "Custom
    // selection".
    selection_.preset = std::string(theory::NoteSelection::presetCustom);
    edited();
}

void NotePickerView::setLabels(const dom::VariantList& arguments)
{
    const std::string mode = argument(arguments);
    selection_.labels = mode == "notes"       ? theory::LabelMode::Notes
                        : mode == "off"       ? theory::LabelMode::Off
                        : mode == "intervals" ? theory::LabelMode::Intervals
                                              : theory::LabelMode::Degrees;
    edited();
}

void NotePickerView::setType(const dom::VariantList& arguments)
{
    selection_.type =
        argument(arguments) == "chord" ? theory::SelectionType::Chord : theory::SelectionType::Scale;
    // The degrees switched on so far belonged to the pattern of the other type.
    selection_.resetDegrees();
    edited();
}

void NotePickerView::edited()
{
    refresh();
    writeBack();
}

void NotePickerView::onDocumentLoaded(dom::ElementDocument& document)
{
    // Handles and remembered label texts belong to the previous document. If the texts stayed,
    // setLabel() would take the new, empty elements for already written and leave them blank.
    chips_ = {};
    positions_ = {};
    neck_ = {};
    patternListFilled_ = false;
    presetListValid_ = false;
    rootSelect_ = dynamic_cast<dom::ElementFormControlSelect*>(document.GetElementById("root-select"));
    patternSelect_ = dynamic_cast<dom::ElementFormControlSelect*>(document.GetElementById("pattern-select"));
    subpatternSelect_ =
        dynamic_cast<dom::ElementFormControlSelect*>(document.GetElementById("subpattern-select"));

    buildChips(document);
    buildBoard(document);
    // Called directly because syncSelects() compares only names: after a reload they may equal
    // those written to the old box, and the new one would stay empty.
    fillRootSelect();
    // One listener on the container serves all its children, as clicks bubble up; the handler
    // finds the pressed chip by its attribute.
    listen(document.GetElementById("chips"), "click", [this](dom::Event& event) { onChipClick(event); });
    listen(document.GetElementById("board"), "click", [this](dom::Event& event) { onBoardClick(event); });
    listen(neck_.scroll, "mousescroll", [this](dom::Event& event) { onBoardWheel(event); });
    for (const char* id : {"root-select", "pattern-select", "subpattern-select"}) {
        // id points to a string literal, so the pointer captured here stays valid for as long as
        // the listener exists.
        listen(document.GetElementById(id), "change", [this, id](dom::Event&) { onSelectChange(id); });
    }
    refresh();
}

void NotePickerView::buildChips(dom::ElementDocument& document)
{
    dom::Element* container = document.GetElementById("chips");
    if (container == nullptr) {
        return;
    }
    std::string markup;
    for (int i = 0; i < degreeCount; ++i) {
        const std::string degree = std::to_string(i);
        // The id serves the lookup below, while data-degree tells onChipClick() which degree was
        // pressed.
        markup += "<div class='chip' id='chip-" + degree + "' data-degree='" + degree +
                  "' tabindex='0' role='button'><div class='chip-main'></div><div class='chip-sub' "
                  "data-class-d-none='is_chromatic_scale'></div></div>";
    }
    container->SetInnerRML(markup);
    // The elements exist only once SetInnerRML has parsed the markup. Child 0 and child 1 are the
    // two inner divs in the order written above, so a change to that markup has to be matched
    // here.
    for (int i = 0; i < degreeCount; ++i) {
        Chip& chip = chips_[static_cast<std::size_t>(i)];
        chip.chip = document.GetElementById("chip-" + std::to_string(i));
        if (chip.chip != nullptr) {
            chip.main = chip.chip->GetChild(0);
            chip.sub = chip.chip->GetChild(1);
        }
    }
}

void NotePickerView::buildBoard(dom::ElementDocument& document)
{
    board::Elements elements = board::build(document, fretboard().tuning, spelling());
    // The picker's string labels and fret numbers are pressed like buttons, by keys too; the
    // reference page ignores them.
    if (!referenceMode()) {
        for (int s = 0; s < stringCount; ++s) {
            pressable(document.GetElementById("str-" + std::to_string(s)));
        }
        for (dom::Element* number : elements.fretNumbers) {
            pressable(number);
        }
    }
    // Each cell and marker is kept beside the label last written to it, which updateBoard() needs.
    // The copy has to come before elements is moved into neck_.
    for (std::size_t s = 0; s < positions_.size(); ++s) {
        for (std::size_t f = 0; f < positions_[s].size(); ++f) {
            positions_[s][f].cell = elements.cells[s][f];
            positions_[s][f].marker = elements.markers[s][f];
        }
    }
    neck_ = std::move(elements);
}

void NotePickerView::onShow(const Parameters& parameters)
{
    if (referenceMode()) {
        // The reference shows the whole neck, whatever range was stored with it.
        selection_ = settings_->referenceSelection;
        // writeBack() later stores this widened range too, so the stored selection takes on the
        // whole neck.
        selection_.strings.fill(true);
        selection_.fretFrom = theory::lowestFret;
        selection_.fretTo = theory::highestFret;
        selection_.fretAnchor = theory::lowestFret;
    } else if (parameters.selection) {
        // When no selection is passed, the view goes on with the one it already holds.
        selection_ = *parameters.selection;
    }
    // Has to come before refresh(), which uses the selection's values for lookups in the pattern
    // and the neck.
    selection_.normalise();
    if (neck_.scroll != nullptr) {
        neck_.scroll->SetScrollLeft(0);
    }
    refresh();
    model().DirtyAllVariables();
}

void NotePickerView::onTick()
{
    if (syncPending_) {
        // Cleared before the sync, so that a request raised while it runs is kept for the next
        // tick instead of being lost.
        syncPending_ = false;
        syncSelects();
    }
}

bool NotePickerView::onLeave()
{
    // Saves in reference mode even when nothing was edited, and does nothing in the picker.
    // Leaving is allowed whether or not the save worked.
    writeBack();
    return true;
}

void NotePickerView::writeBack()
{
    if (!referenceMode()) {
        return;
    }
    // Stored before the save so that the file gets the new selection. The save below is tried
    // first and the context checked after it, so a missing context costs only the log message.
    settings_->referenceSelection = selection_;
    // The edit stays in memory and goes out with the next save; the log says why this one failed.
    if (!settings::saveSettings(*settings_) && context() != nullptr) {
        context()->log().Message(dom::Log::LT_WARNING, "Could not save the reference selection to '%s'",
                                 settings::settingsFilePath().string().c_str());
    }
}

void NotePickerView::refresh()
{
    isScale_ = !selection_.isChord();
    isChromaticScale_ = selection_.isChromatic();
    const theory::Tuning& tuning = fretboard().tuning;
    const theory::Spelling spelled = spelling();
    hasNotes_ = !selection_.notes(tuning).empty();

    subtitle_ = selection_.patternDescription(spelled) + separator + tuning.name();
    noteNames_.clear();
    for (int i = 0; i < degreeCount; ++i) {
        if (selection_.degrees[static_cast<std::size_t>(i)]) {
            // root + i can go past 11: with root 7 and degrees 0, 4 and 7 the values are 7, 11 and
            // 14, and 14 has to name the same note as 2. That gives "G B D", with a space before
            // each name but the first.
            noteNames_ +=
                (noteNames_.empty() ? "" : " ") + theory::pitchClassName(selection_.root + i, spelled);
        }
    }
    summary_ = selection_.stringsDescription(tuning, spelled) + separator + selection_.fretsDescription();
    degreeButton_ = isScale_ ? "Scale notes" : "Chord tones";
    patternType_ = isScale_ ? "scale" : "chord";
    labelMode_ = selection_.labels == theory::LabelMode::Notes       ? "notes"
                 : selection_.labels == theory::LabelMode::Off       ? "off"
                 : selection_.labels == theory::LabelMode::Intervals ? "intervals"
                                                                     : "degrees";
    if (model()) {
        model().DirtyAllVariables();
    }
    // Chips, board and select boxes are not filled from bound variables, so marking the model
    // dirty does not update them; each is brought in line here.
    updateChips();
    updateBoard();
    syncSelects();
}

// The degree (or chord tone) of an interval, or the interval itself in the intervals mode.
std::string NotePickerView::degreeText(int interval) const
{
    // The notes and off modes take the degree label as well. In notes mode the chips show it as
    // their second line.
    return selection_.labels == theory::LabelMode::Intervals
               ? theory::intervalLabel(interval)
               : theory::degreeLabel(interval, selection_.isChord(), selection_.pattern());
}

void NotePickerView::setLabel(dom::Element* element, std::string& written, const std::string& markup)
{
    // Compares with the remembered text instead of reading the element, so unchanged labels are
    // not parsed again. This holds only while labels are written through here alone.
    if (element != nullptr && written != markup) {
        element->SetInnerRML(markup);
        written = markup;
    }
}

void NotePickerView::updateChips()
{
    const bool notesMode = selection_.labels == theory::LabelMode::Notes;
    const bool chromatic = selection_.isChromatic();
    const theory::Spelling spelled = spelling();
    for (int i = 0; i < degreeCount; ++i) {
        Chip& chip = chips_[static_cast<std::size_t>(i)];
        if (chip.chip == nullptr) {
            continue;
        }
        setRole(*chip.chip, roleOf(selection_, i));
        chip.chip->SetClass("off", !selection_.degrees[static_cast<std::size_t>(i)]);
        const std::string degree = dom::escapeMarkup(degreeText(i));
        const std::string note = dom::escapeMarkup(theory::pitchClassName(selection_.root + i, spelled));
        // The main line shows what the label mode asks for and the second line the other of the
        // two. The chromatic scale has no second line, so its text is emptied.
        setLabel(chip.main, chip.mainWritten, notesMode ? note : degree);
        setLabel(chip.sub, chip.subWritten, chromatic ? std::string() : notesMode ? degree : note);
    }
}

void NotePickerView::updateBoard()
{
    const bool notesMode = selection_.labels == theory::LabelMode::Notes;
    const theory::Tuning& tuning = fretboard().tuning;
    const theory::Spelling spelled = spelling();
    // Runs on each refresh, so a changed tuning, spelling or hand shows without building the board
    // again.
    board::showNeck(neck_, tuning, spelled, fretboard().leftHanded);
    // Every position on the neck has one of twelve intervals from the root, so text and role are
    // worked out once for each and looked up in the loop below.
    std::array<std::string, degreeCount> labels;
    std::array<const char*, degreeCount> roles{};
    for (int j = 0; j < degreeCount; ++j) {
        const std::string text =
            notesMode ? theory::pitchClassName(j + selection_.root, spelled) : degreeText(j);
        labels[static_cast<std::size_t>(j)] = "<div>" + dom::escapeMarkup(text) + "</div>";
        roles[static_cast<std::size_t>(j)] = roleOf(selection_, j);
    }

    for (int s = 0; s < stringCount; ++s) {
        const bool stringOn = selection_.strings[static_cast<std::size_t>(s)];
        if (dom::Element* badge = neck_.badges[static_cast<std::size_t>(s)]) {
            badge->SetClass("off", !stringOn);
        }
        for (int f = 0; f < fretCount; ++f) {
            Position& at = positions_[static_cast<std::size_t>(s)][static_cast<std::size_t>(f)];
            if (at.cell == nullptr || at.marker == nullptr) {
                continue;
            }
            // Used as an index into degrees, roles and labels, so it has to lie between 0 and 11.
            const auto interval = static_cast<std::size_t>(tuning.intervalAt(s, f, selection_.root));
            // Both ends count: with the range 3 to 5, frets 3, 4 and 5 of a switched-on string are
            // inside. A note outside is still shown if its degree is on, but marked "outside".
            const bool inside = stringOn && selection_.fretFrom <= f && f <= selection_.fretTo;
            const bool shown = selection_.labels != theory::LabelMode::Off && selection_.degrees[interval];
            at.cell->SetClass("active", inside);
            at.marker->SetClass("hidden", !shown);
            // A hidden marker keeps its old role and label. They are brought up to date when it is
            // shown again, since the lines below then run for it.
            if (!shown) {
                continue;
            }
            setRole(*at.marker, roles[interval]);
            at.marker->SetClass("outside", !inside);
            // Fret 0 is the open string, which gets a ring when it is part of the chosen position.
            at.marker->SetClass("ring", inside && f == 0);
            setLabel(at.marker, at.labelWritten, labels[interval]);
        }
    }

    for (int f = 0; f < fretCount; ++f) {
        dom::Element* number = neck_.fretNumbers[static_cast<std::size_t>(f)];
        if (number == nullptr) {
            continue;
        }
        // The reference page always covers the whole neck, so marking every fret number as in
        // range would say nothing.
        number->SetClass("in-range", !referenceMode() && selection_.fretFrom <= f && f <= selection_.fretTo);
        number->SetClass("range-start", f == selection_.fretFrom);
        number->SetClass("range-end", f == selection_.fretTo);
    }
}

void NotePickerView::onBoardClick(dom::Event& event)
{
    if (referenceMode()) {
        return;
    }
    if (dom::Element* label = carrying(event.GetTargetElement(), "data-string")) {
        const int s = label->GetAttribute<int>("data-string", 0);
        if (s >= 0 && s < stringCount) {
            selection_.strings[static_cast<std::size_t>(s)] =
                !selection_.strings[static_cast<std::size_t>(s)];
        }
    } else if (dom::Element* number = carrying(event.GetTargetElement(), "data-fret")) {
        const int f =
            std::clamp(number->GetAttribute<int>("data-fret", 0), theory::lowestFret, theory::highestFret);
        // Shift stretches the range from the anchor, which stays put. A click on 5 gives 5 to 5,
        // shift-click on 3 gives 3 to 5, and shift-click on 8 then gives 5 to 8, not 3 to 8.
        if (event.GetParameter<bool>("shift_key", false)) {
            selection_.fretFrom = std::min(f, selection_.fretAnchor);
            selection_.fretTo = std::max(f, selection_.fretAnchor);
        } else {
            selection_.fretAnchor = selection_.fretFrom = selection_.fretTo = f;
        }
    } else {
        // A click beside the labels and numbers changes nothing, so it skips the redraw.
        return;
    }
    edited();
}

void NotePickerView::onChipClick(dom::Event& event)
{
    dom::Element* chip = carrying(event.GetTargetElement(), "data-degree");
    // The default -1 sends a click between chips, or a chip without a readable number, into the
    // range check below.
    const int degree = chip != nullptr ? chip->GetAttribute<int>("data-degree", -1) : -1;
    if (degree < 0 || degree >= degreeCount) {
        return;
    }
    selection_.degrees[static_cast<std::size_t>(degree)] =
        !selection_.degrees[static_cast<std::size_t>(degree)];
    // The degrees are not compared with the presets: pressing a chip twice restores the notes, but
    // the preset stays custom.
    selection_.preset = std::string(theory::NoteSelection::presetCustom);
    edited();
}

void NotePickerView::onBoardWheel(dom::Event& event)
{
    // Adding both axes lets an ordinary vertical wheel move the neck sideways. One line down at
    // offset 120 leads to 120 + 1 * 60 = 180.
    const double lines =
        event.GetParameter<double>("wheel_delta_x", 0.0) + event.GetParameter<double>("wheel_delta_y", 0.0);
    if (lines == 0.0 || neck_.scroll == nullptr) {
        return;
    }
    // A mirrored neck is drawn mirrored, scroller and all: the same offset still leads to the high frets.
    neck_.scroll->SetScrollLeft(static_cast<float>(neck_.scroll->GetScrollLeft() + lines * wheelLine_px));
    // The event is used up here, so elements further out do not react to the same wheel turn. When
    // nothing was scrolled, the early return above lets it pass on.
    if (event.IsInterruptible()) {
        event.StopPropagation();
    }
}

} // namespace ui
