/*
 * Keeps three select boxes and the stored fretboard settings in step. attach finds the boxes, show
 * fills them from the settings, and choose takes a changed box back into the settings and saves.
 * Options are known by position alone, so the tuning list is rebuilt by the same function for
 * filling and for reading a choice. Filling a box raises change events too, and a shared flag
 * makes choose ignore those.
 */
#include "ui/pages/FretboardChoices.h"

#include "dom/ElementDocument.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Markup.h"
#include "settings/AppSettings.h"
#include "theory/Tuning.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ui {

namespace {

// These values index both selectIds and selects_, so their order must match the ids in the header.
enum Box : std::size_t { TuningBox = 0, HandBox = 1, AccidentalsBox = 2 };

// In the order of theory::Accidentals.
constexpr std::array<std::string_view, 3> accidentalsTexts = {
    "Sharps (C\u266F, F\u266F)", "Flats (D\u266D, G\u266D)", "By the key signature"};
constexpr std::array<std::string_view, 2> handTexts = {"Right-handed", "Left-handed"};

// "Drop D (D A D G B E)": the name and the open strings from string 6 up.
std::string optionText(const theory::Tuning& tuning, theory::Spelling spelling)
{
    std::string notes;
    for (auto note = tuning.openNotes.rbegin(); note != tuning.openNotes.rend(); ++note) {
        notes += (notes.empty() ? "" : " ") + theory::pitchClassName(*note, spelling);
    }
    return tuning.name() + " (" + notes + ")";
}

// A tuning with an empty key is the user's own and goes last, so the catalogue tunings keep their
// positions with or without it.
std::vector<theory::Tuning> offeredTunings(const theory::Tuning& current)
{
    std::vector<theory::Tuning> tunings;
    for (const theory::NamedTuning& named : theory::tuningCatalogue()) {
        tunings.push_back({std::string(named.key), named.openNotes});
    }
    if (current.key.empty()) {
        tunings.push_back(current);
    }
    return tunings;
}

void fill(dom::ElementFormControlSelect* select, const std::vector<std::string>& texts, std::size_t chosen)
{
    if (select == nullptr) {
        return;
    }
    select->RemoveAll();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        select->Add(dom::escapeMarkup(texts[i]), std::to_string(i));
    }
    select->SetSelection(static_cast<std::int32_t>(chosen));
}

} // namespace

FretboardChoices::FretboardChoices(settings::AppSettings& settings) : settings_(settings) {}

void FretboardChoices::attach(dom::ElementDocument& document)
{
    // The pointers belong to the document, so attach has to run again for a new one before show or
    // choose is used.
    for (std::size_t i = 0; i < selectIds.size(); ++i) {
        selects_[i] = dynamic_cast<dom::ElementFormControlSelect*>(document.GetElementById(selectIds[i]));
    }
}

void FretboardChoices::fillTunings()
{
    const settings::FretboardSettings& fretboard = settings_.fretboard;
    // The open strings read as the rest of the program names notes: E♭ A♭ D♭ with flats.
    const theory::Spelling spelling = fretboard.accidentals == theory::Accidentals::Flats
                                          ? theory::Spelling::Flats
                                          : theory::Spelling::Sharps;
    std::vector<std::string> tunings;
    std::size_t chosen = 0;
    for (const theory::Tuning& tuning : offeredTunings(fretboard.tuning)) {
        if (tuning == fretboard.tuning) {
            // The size before the push is the position this tuning is about to get; without a
            // match the first option stays chosen.
            chosen = tunings.size();
        }
        tunings.push_back(optionText(tuning, spelling));
    }
    fill(selects_[TuningBox], tunings, chosen);
}

void FretboardChoices::show()
{
    filling_ = true;
    const settings::FretboardSettings& fretboard = settings_.fretboard;
    fillTunings();
    fill(selects_[HandBox], {handTexts.begin(), handTexts.end()}, fretboard.leftHanded ? 1 : 0);
    fill(selects_[AccidentalsBox], {accidentalsTexts.begin(), accidentalsTexts.end()},
         static_cast<std::size_t>(fretboard.accidentals));
    filling_ = false;
}

bool FretboardChoices::choose(const std::string& id)
{
    // True here means that no write failed, so the caller logs no warning.
    if (filling_) {
        return true;
    }
    settings::FretboardSettings& fretboard = settings_.fretboard;
    for (std::size_t box = 0; box < selectIds.size(); ++box) {
        const dom::ElementFormControlSelect* select = selects_[box];
        // A box that is missing or has nothing selected changes no setting, and the method ends
        // below without saving.
        if (id != selectIds[box] || select == nullptr || select->GetSelection() < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(select->GetSelection());
        if (box == TuningBox) {
            const std::vector<theory::Tuning> tunings = offeredTunings(fretboard.tuning);
            if (index < tunings.size()) {
                fretboard.tuning = tunings[index];
            }
        } else if (box == HandBox) {
            fretboard.leftHanded = index == 1;
        } else if (index < accidentalsTexts.size()) {
            fretboard.accidentals = static_cast<theory::Accidentals>(index);
            filling_ = true;
            // The tuning texts spell their notes by this setting, so choosing flats must rewrite
            // them at once. The flag keeps the events of that rewrite from coming back as a new
            // tuning choice.
            fillTunings();
            filling_ = false;
        }
        return settings::saveSettings(settings_);
    }
    return true;
}

} // namespace ui
