#pragma once

#include "theory/NoteSelection.h"
#include "ui/framework/View.h"
#include "ui/markup/FretboardMarkup.h"

#include <array>
#include <string>
#include <vector>

namespace dom {
class Element;
class ElementFormControlSelect;
} // namespace dom
namespace settings {
struct AppSettings;
struct FretboardSettings;
} // namespace settings

namespace ui {

class Navigator;

// Choosing notes on a drawn fretboard. In picker mode (no settings) it is the "note_picker"
// dialog: it edits a copy of the selection it is opened with and hands it back on OK. In
// reference mode it is the "fretboard_reference" page: it edits the stored reference selection
// over the whole neck and saves it after every edit. The board's markup is generated once per
// document load; edits only switch classes and rewrite labels that changed. Main thread only.
class NotePickerView : public View {
public:
    // fretboard (the tuning, hand and spelling the neck is drawn with) must outlive the view.
    NotePickerView(Navigator& navigator, const settings::FretboardSettings& fretboard);
    // settings must outlive the view; saved after every edit.
    NotePickerView(Navigator& navigator, settings::AppSettings& settings);

    void onShow(const Parameters& parameters) override;
    void onTick() override;
    bool onLeave() override;
    void bindModel(dom::DataModelConstructor& constructor) override;
    void onDocumentLoaded(dom::ElementDocument& document) override;

    const theory::NoteSelection& selection() const { return selection_; }

private:
    static constexpr int degreeCount = 12;
    static constexpr int stringCount = board::stringCount;
    static constexpr int fretCount = board::fretCount;

    bool referenceMode() const { return settings_ != nullptr; }
    const settings::FretboardSettings& fretboard() const { return *fretboard_; }
    theory::Spelling spelling() const;

    // Every edit ends here: the page follows the selection, which reference mode saves.
    void edited();
    void accept();
    void clearPositions();
    void clearDegrees();
    void setLabels(const dom::VariantList& arguments);
    void setType(const dom::VariantList& arguments);
    void onBoardClick(dom::Event& event);
    void onChipClick(dom::Event& event);
    void onBoardWheel(dom::Event& event);

    void refresh();
    void writeBack();
    void buildChips(dom::ElementDocument& document);
    void buildBoard(dom::ElementDocument& document);
    void updateChips();
    void updateBoard();
    std::string degreeText(int interval) const;
    // Writes a label only when it differs from the one last written there.
    static void setLabel(dom::Element* element, std::string& written, const std::string& markup);

    // The select boxes (NotePickerSelects.cpp).
    std::array<std::string, 12> rootNames() const;
    void fillRootSelect();
    void syncSelects();
    void fillPatternSelect();
    void fillSubpatternSelect();
    void onSelectChange(const std::string& id);

    Navigator& navigator_;
    settings::AppSettings* settings_ = nullptr;
    const settings::FretboardSettings* fretboard_ = nullptr;
    theory::NoteSelection selection_;

    // Bound variables, in the order they are bound.
    std::string subtitle_;
    std::string summary_;
    std::string noteNames_;
    std::string labelMode_ = "degrees";
    std::string patternType_ = "scale";
    std::string degreeButton_ = "Scale notes";
    bool isScale_ = true;
    bool isChromaticScale_ = true;
    bool hasNotes_ = true;

    // Element handles, valid while the document is loaded; null when the document lacks one.
    struct Chip {
        dom::Element* chip = nullptr;
        dom::Element* main = nullptr;
        dom::Element* sub = nullptr;
        std::string mainWritten;
        std::string subWritten;
    };
    struct Position {
        dom::Element* cell = nullptr;
        dom::Element* marker = nullptr;
        std::string labelWritten;
    };
    std::array<Chip, degreeCount> chips_{};
    std::array<std::array<Position, fretCount>, stringCount> positions_{};
    // The board's badges, fret numbers, string names and scroll container.
    board::Elements neck_{};
    dom::ElementFormControlSelect* rootSelect_ = nullptr;
    dom::ElementFormControlSelect* patternSelect_ = nullptr;
    dom::ElementFormControlSelect* subpatternSelect_ = nullptr;

    // What "subpattern-select" was built for; it is rebuilt only when this changes.
    struct PresetListKey {
        theory::SelectionType type = theory::SelectionType::Scale;
        int scaleIndex = 0;
        int root = 0;
        bool custom = false;
        theory::Spelling spelling = theory::Spelling::Sharps;
        bool operator==(const PresetListKey&) const = default;
    };
    // The root names "root-select" was filled with.
    std::array<std::string, 12> rootNamesWritten_{};
    bool patternListFilled_ = false;
    theory::SelectionType patternListType_ = theory::SelectionType::Scale;
    bool presetListValid_ = false;
    PresetListKey presetListKey_{};
    // Option i of "subpattern-select" stands for subpatternKeys_[i]; headings have "".
    std::vector<std::string> subpatternKeys_;
    // Set while the view itself rewrites or re-selects a select box: the change events that
    // causes are not the user's.
    bool filling_ = false;
    // Set while a choice in "subpattern-select" is processed: that box is not rebuilt from
    // inside its own change event.
    bool presetChanging_ = false;
    // A select sync is owed at the next tick.
    bool syncPending_ = false;
};

} // namespace ui
