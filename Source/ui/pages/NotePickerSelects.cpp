// The root, pattern and preset select boxes of NotePickerView: filled from the catalogue, kept in
// line with the selection, and turned into edits without taking their own rewriting for input.
#include "dom/ElementFormControlSelect.h"
#include "dom/Markup.h"
#include "settings/FretboardSettings.h"
#include "theory/Catalogue.h"
#include "theory/Notes.h"
#include "ui/pages/NotePickerView.h"

#include <algorithm>

namespace ui {

namespace {

// Sets a flag for a scope and restores what it was.
class FlagScope {
public:
    // Putting back the earlier value instead of false keeps an enclosing scope on the same flag in
    // force.
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

const std::vector<theory::PatternDef>& catalogueOf(theory::SelectionType type)
{
    return type == theory::SelectionType::Chord ? theory::chordCatalogue() : theory::scaleCatalogue();
}

} // namespace

// Each root as it is spelled when chosen: by key, F and B♭ but E and F♯ for a major scale.
std::array<std::string, 12> NotePickerView::rootNames() const
{
    std::array<std::string, degreeCount> names;
    // A copy is moved through all twelve roots, so the real selection keeps its root. The spelling
    // also depends on the pattern, so these names can change while the root stays the same.
    theory::NoteSelection onRoot = selection_;
    for (int i = 0; i < degreeCount; ++i) {
        onRoot.root = i;
        names[static_cast<std::size_t>(i)] = theory::pitchClassName(i, fretboard().spellingFor(onRoot));
    }
    return names;
}

void NotePickerView::fillRootSelect()
{
    if (rootSelect_ == nullptr) {
        return;
    }
    FlagScope filling(filling_);
    rootSelect_->RemoveAll();
    rootNamesWritten_ = rootNames();
    // Options go in by pitch class from 0, so an option's index is the root itself. syncSelects()
    // and onSelectChange() both rely on that.
    for (int i = 0; i < degreeCount; ++i) {
        rootSelect_->Add(dom::escapeMarkup(rootNamesWritten_[static_cast<std::size_t>(i)]),
                         std::to_string(i));
    }
}

void NotePickerView::syncSelects()
{
    // Refilling empties the box, so it happens only when a name differs, and before the root is
    // selected below.
    if (rootSelect_ != nullptr && rootNames() != rootNamesWritten_) {
        fillRootSelect();
    }
    FlagScope filling(filling_);
    if (rootSelect_ != nullptr) {
        rootSelect_->SetSelection(selection_.root);
    }
    if (patternSelect_ != nullptr) {
        // Scales and chords share this box, so a change of type swaps the whole list; within one
        // type only the selected index moves.
        if (!patternListFilled_ || patternListType_ != selection_.type) {
            fillPatternSelect();
        }
        patternSelect_->SetSelection(selection_.isChord() ? selection_.chordIndex : selection_.scaleIndex);
    }
    // For a chord the preset box is left as it is. Back on a scale with an equal key, the old list
    // is reused and only its selection is set.
    if (!selection_.isChord()) {
        fillSubpatternSelect();
    }
}

// Needs a non-null patternSelect_ and a raised filling_, both of which syncSelects() provides.
// Option i is entry i of the catalogue, so the index can be stored directly as chordIndex or
// scaleIndex.
void NotePickerView::fillPatternSelect()
{
    patternSelect_->RemoveAll();
    const std::vector<theory::PatternDef>& catalogue = catalogueOf(selection_.type);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        patternSelect_->Add(dom::escapeMarkup(catalogue[i].displayName), std::to_string(i));
    }
    patternListFilled_ = true;
    patternListType_ = selection_.type;
}

void NotePickerView::fillSubpatternSelect()
{
    if (presetChanging_) {
        // Not from inside the box's own change event: the next tick rebuilds it.
        syncPending_ = true;
        return;
    }
    if (subpatternSelect_ == nullptr) {
        return;
    }
    // Moving between two named presets leaves this key equal, so only the selected option changes.
    // Toggling a chip turns custom on, and the list is rebuilt with the extra "Custom selection"
    // entry.
    const PresetListKey key{selection_.type, selection_.scaleIndex, selection_.root,
                            selection_.preset == theory::NoteSelection::presetCustom,
                            fretboard().spellingFor(selection_)};
    if (!presetListValid_ || !(key == presetListKey_)) {
        presetListValid_ = true;
        presetListKey_ = key;
        subpatternSelect_->RemoveAll();
        subpatternKeys_.clear();
        const auto add = [this](const std::string& text, const std::string& presetKey, bool selectable) {
            // The size before push_back is the index of the new option, which keeps box and keys
            // in step. Without a custom entry, "All scale notes" is 0, the first heading 1 and the
            // first entry below it 2.
            subpatternSelect_->Add(dom::escapeMarkup(text), std::to_string(subpatternKeys_.size()), -1,
                                   selectable);
            subpatternKeys_.push_back(presetKey);
        };
        if (key.custom) {
            add("Custom selection", std::string(theory::NoteSelection::presetCustom), true);
        }
        add("All scale notes", std::string(theory::NoteSelection::presetAll), true);
        const std::vector<theory::SubPattern> subs =
            theory::subPatterns(selection_.pattern(), selection_.root, key.spelling);
        for (const auto& [kind, heading] :
             {std::pair{theory::SubPattern::Triad, "\u2014 Chords \u2014"},
              std::pair{theory::SubPattern::Pentatonic, "\u2014 Pentatonics \u2014"}}) {
            // The heading waits for the first entry of its kind, so a group without entries shows
            // none.
            bool headed = false;
            for (const theory::SubPattern& sub : subs) {
                if (sub.kind != kind) {
                    continue;
                }
                if (!headed) {
                    add(heading, "", false);
                    headed = true;
                }
                add(sub.label, sub.key, true);
            }
        }
    }
    const auto found = std::find(subpatternKeys_.begin(), subpatternKeys_.end(), selection_.preset);
    if (found != subpatternKeys_.end()) {
        subpatternSelect_->SetSelection(static_cast<int>(found - subpatternKeys_.begin()));
    }
}

void NotePickerView::onSelectChange(const std::string& id)
{
    if (filling_) {
        return;
    }
    dom::ElementFormControlSelect* select = id == "root-select"      ? rootSelect_
                                            : id == "pattern-select" ? patternSelect_
                                                                     : subpatternSelect_;
    // A missing box and a box with nothing selected both give -1 and change nothing.
    const int index = select != nullptr ? select->GetSelection() : -1;
    if (index < 0) {
        return;
    }
    if (select == rootSelect_) {
        // The degrees count from the root, so they stay as they are and the notes move with it.
        selection_.root = theory::pitchClass(index);
        edited();
    } else if (select == patternSelect_) {
        if (selection_.isChord()) {
            selection_.chordIndex = index;
        } else {
            if (theory::scaleAt(index).key == "chromatic") {
                selection_.labels = theory::LabelMode::Notes;
            }
            selection_.scaleIndex = index;
        }
        selection_.resetDegrees();
        edited();
    } else {
        const auto at = static_cast<std::size_t>(index);
        const bool usable = at < subpatternKeys_.size() && !subpatternKeys_[at].empty() &&
                            subpatternKeys_[at] != theory::NoteSelection::presetCustom;
        if (!usable) {
            // A heading or "Custom selection" is no choice: show the current preset again.
            presetListValid_ = false;
            syncPending_ = true;
            return;
        }
        if (selection_.applyPreset(subpatternKeys_[at])) {
            // Covers the refresh inside edited(). Going from a custom selection to "All scale
            // notes" has to remove the custom entry, and this flag puts that off to onTick().
            FlagScope changing(presetChanging_);
            edited();
        }
    }
}

} // namespace ui
