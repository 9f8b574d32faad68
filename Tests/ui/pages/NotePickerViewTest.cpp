/*
 * Tests one view class in its two uses, the note picker dialog and the fretboard reference page,
 * from page messages through to the edited selection, the data model and the mirrored page.
 * openPicker() and openReference() set `model` and `source`, which view(), text(), flag() and
 * onPage() depend on; a test that opens the dialog another way sets both itself. click() and
 * choose() send JSON messages through the context, edited() shows their effect at once, and the
 * mirrored page follows with the next batch. Closing, opening and navigating wait for
 * manager.processPending(), and the preset box is corrected by tick().
 */
#include "ui/pages/NotePickerView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "dom/DataModel.h"
#include "dom/ElementDocument.h"
#include "dom/ElementFormControlSelect.h"
#include "dom/Event.h"
#include "dom/EventListener.h"
#include "settings/AppSettings.h"
#include "support/ScopedEnv.h"
#include "support/Selections.h"
#include "support/TempDir.h"
#include "theory/Accidentals.h"
#include "theory/Catalogue.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"
#include "ui/framework/ViewManager.h"
#include "ui/pages/StartView.h"
#include "ui/pages/TrainingView.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

using namespace theory;
using testing::ElementsAre;
using testing::IsEmpty;
using ui::Result;
using ui::ViewId;

namespace {

// The note picker and the reference page on the recording renderer, over the real documents,
// in one view manager with the start and training pages. The reference page edits `stored`;
// settings.ini goes to a fresh folder.
class NotePickerViewTest : public testing::Test {
protected:
    NotePickerViewTest()
    {
        // The start page lies under the dialogs and is where "back" on the reference page leads,
        // so it is opened before any test body runs.
        manager.setContext(&harness.context);
        manager.navigate(ViewId::Start, {});
        manager.processPending();
    }
    // Runs before the members are destroyed, so the views are shut down while `stored`, `harness`
    // and the lists written by the result callback still exist.
    ~NotePickerViewTest() override { manager.shutdown(); }

    // Opens the picker on a copy of `selection` (none: no parameter), keeping what it returns.
    void openPicker(const NoteSelection* selection)
    {
        ui::Parameters parameters;
        // With a null pointer the parameters stay empty, and the dialog then goes on from the
        // selection it last held instead of receiving a new one.
        if (selection != nullptr) {
            parameters = ui::Parameters(*selection);
        }
        manager.openDialog(ViewId::NotePicker, std::move(parameters), [this](const Result& result) {
            results.push_back(result);
            // Only a result that carries a selection changes `returned`. After a cancelled dialog
            // it still holds the last accepted selection, and tests compare against that.
            if (result.selection) {
                returned = *result.selection;
            }
        });
        manager.processPending();
        source = "ui/note_picker.rml";
        model = "note_picker";
        // A failed ASSERT leaves only this helper, not the test that called it. The check also
        // needs `model` to be set already, since view() uses it to choose the id to look up.
        ASSERT_NE(view(), nullptr);
        harness.context.Render();
    }
    void openPicker(const NoteSelection& selection) { openPicker(&selection); }

    void openReference()
    {
        manager.navigate(ViewId::FretboardReference, {});
        manager.processPending();
        ASSERT_EQ(manager.currentPageId(), ViewId::FretboardReference);
        source = "ui/fretboard_reference.rml";
        model = "fretboard_reference";
        harness.context.Render();
    }

    // Both ids are served by the same class, so `model` decides which instance is meant. The cast
    // gives null when the manager has no such view, and openPicker() checks for that.
    ui::NotePickerView* view() const
    {
        return dynamic_cast<ui::NotePickerView*>(
            manager.findView(model == "note_picker" ? ViewId::NotePicker : ViewId::FretboardReference));
    }
    // Refers to the selection being edited, not to a snapshot. A test that wants to compare before
    // and after a click has to copy it first, as the ones with `before` do.
    const NoteSelection& edited() const { return view()->selection(); }
    dom::Element* byId(const std::string& id) const { return view()->document()->GetElementById(id); }
    dom::ElementFormControlSelect* select(const std::string& id) const
    {
        return dynamic_cast<dom::ElementFormControlSelect*>(byId(id));
    }
    bool hasClass(const std::string& id, const std::string& name) const
    {
        const dom::Element* element = byId(id);
        return element != nullptr && element->IsClassSet(name);
    }
    std::string text(const std::string& name) const
    {
        return harness.context.GetDataModel(model).GetModelHandle().model()->get(name).Get<std::string>(
            "<none>");
    }
    bool flag(const std::string& name) const
    {
        return harness.context.GetDataModel(model).GetModelHandle().model()->get(name).Get<bool>(false);
    }
    // What the page shows for an element, after the next batch.
    std::string onPage(const std::string& id) { return harness.pageText(source, id); }

    // As the page reports them: a click with or without shift, the user's choice in a select box.
    bool click(const std::string& id, bool shift = false)
    {
        return send({{"type", "click"}, {"n", byId(id)->uid()}, {"button", 0}, {"shift", shift}});
    }
    bool choose(const std::string& id, int index)
    {
        return send({{"type", "change"}, {"n", byId(id)->uid()}, {"index", index}});
    }
    // Rendering first brings the mirrored page up to date with the document. The mirror then takes
    // the input as the user's own change, and only after that does the context receive the same
    // message, in the order a real page would produce. The result is what the context answers,
    // which callers assert on.
    bool send(const nlohmann::json& message)
    {
        harness.context.Render();
        harness.renderer.page().userInput(message);
        return harness.context.handlePageMessage(message.dump());
    }
    void tick() { manager.tick(); }

    std::vector<std::string> optionTexts(const std::string& id) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < select(id)->GetNumOptions(); ++i) {
            texts.push_back(select(id)->GetOption(i)->GetInnerRML());
        }
        return texts;
    }
    // Returns -1 when no option has this markup. Callers that add one to a heading's index to
    // reach the first entry below it therefore get 0 for a missing heading, a value they can
    // reject.
    int optionIndex(const std::string& id, const std::string& markup) const
    {
        const auto texts = optionTexts(id);
        const auto found = std::find(texts.begin(), texts.end(), markup);
        return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
    }

    static NoteSelection aMinorOnLowStrings()
    {
        // Root 9 counts semitones from C, so it is A. The strings run from the high E at index 0
        // to the low E at index 5, which makes the last two entries the A and low E strings. The
        // anchor is the fret from which a shift-click stretches the range.
        NoteSelection selection = test::scaleSelection("natural-minor", 9);
        selection.strings = {false, false, false, false, true, true};
        selection.fretFrom = 5;
        selection.fretTo = 8;
        selection.fretAnchor = 5;
        return selection;
    }

    // The order of these members matters. The folder has to exist before the two variables can
    // point into it, and both variables are set before the harness, the settings and the manager
    // are built. Destruction runs the other way round, so the folder goes last.
    test::TempDir home{"note-picker"};
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    settings::AppSettings stored;
    NoteSelection returned;
    std::vector<Result> results;
    std::string source;
    std::string model;
    ui::ViewManager manager{
        [] {},
        [this](ViewId id, ui::Navigator& nav) -> std::unique_ptr<ui::View> {
            switch (id) {
            case ViewId::Start:
                return std::make_unique<ui::StartView>(nav);
            case ViewId::Training:
                return std::make_unique<ui::TrainingView>(
                    nav, ui::TrainingParts{stored, nullptr, [] { return ui::AudioInput::Open; }});
            case ViewId::NotePicker:
                return std::make_unique<ui::NotePickerView>(nav, stored.fretboard);
            case ViewId::FretboardReference:
                return std::make_unique<ui::NotePickerView>(nav, stored);
            default:
                return nullptr;
            }
        }};
};

// `s` counts from 0 at the high E to 5 at the low E, one less than the string number shown on the
// page, and `f` is the fret with 0 for the open string. For example marker(5, 3) is "marker-5-3",
// the G on the low E string.
std::string marker(int s, int f)
{
    return "marker-" + std::to_string(s) + "-" + std::to_string(f);
}
std::string cell(int s, int f)
{
    return "cell-" + std::to_string(s) + "-" + std::to_string(f);
}

TEST_F(NotePickerViewTest, BoardShowsAScaleInsideAndOutsideItsRange)
{
    openPicker(aMinorOnLowStrings());
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(text("subtitle"), "A Natural minor (Aeolian) \u00B7 Standard tuning");
    // Indices 4 and 5 of the strings array appear as strings 5 and 6, each with its open note.
    EXPECT_EQ(text("summary"), "Strings 5 \u00B7 A, 6 \u00B7 E \u00B7 Frets 5\u20138");
    EXPECT_EQ(text("note_names"), "A B C D E F G");
    EXPECT_TRUE(flag("is_scale"));
    EXPECT_FALSE(flag("is_chromatic_scale"));
    EXPECT_TRUE(flag("has_notes"));

    // Low E string: fret 5 is A (the root, inside), fret 0 is E (V, outside the range, no ring).
    EXPECT_TRUE(hasClass(cell(5, 5), "active"));
    EXPECT_TRUE(hasClass(marker(5, 5), "root"));
    EXPECT_FALSE(hasClass(marker(5, 5), "outside"));
    EXPECT_EQ(onPage(marker(5, 5)), "I");
    EXPECT_TRUE(hasClass(marker(5, 0), "scale"));
    EXPECT_TRUE(hasClass(marker(5, 0), "outside"));
    EXPECT_FALSE(hasClass(marker(5, 0), "ring"));
    EXPECT_EQ(onPage(marker(5, 0)), "V");
    // High E string is off: its A at fret 5 is shown but outside; F at fret 1 is VI.
    EXPECT_FALSE(hasClass(cell(0, 5), "active"));
    EXPECT_TRUE(hasClass(marker(0, 5), "outside"));
    EXPECT_EQ(onPage(marker(0, 1)), "VI");
    // G# (fret 4 on the low E) is not in the scale: hidden.
    EXPECT_TRUE(hasClass(marker(5, 4), "hidden"));
    EXPECT_TRUE(harness.pageHasClass(source, marker(5, 4), "hidden"));
    EXPECT_TRUE(hasClass("badge-0", "off"));
    EXPECT_FALSE(hasClass("badge-5", "off"));

    // Goes over the whole neck, so a class left on a fret next to the range is caught too: 4 and 9
    // must carry none of the three, and 5 and 8 carry one end class each besides "in-range".
    for (int f = 0; f <= 24; ++f) {
        const std::string id = "fretno-" + std::to_string(f);
        EXPECT_EQ(hasClass(id, "in-range"), f >= 5 && f <= 8) << f;
        EXPECT_EQ(hasClass(id, "range-start"), f == 5) << f;
        EXPECT_EQ(hasClass(id, "range-end"), f == 8) << f;
    }
}

TEST_F(NotePickerViewTest, ChipsAndMarkersFollowTheLabelMode)
{
    // Chip ids count semitones above the root, not above C. With root E, chip-3 is G, the minor
    // third that belongs to the chord, and chip-4 is G sharp, which does not and is therefore
    // chromatic and off.
    NoteSelection selection = test::chordSelection("minor", 4); // E minor: E G B
    selection.fretTo = 3;
    openPicker(selection);

    // Degrees: the chip's main label is the chord tone, its second label the note.
    EXPECT_TRUE(hasClass("chip-0", "root"));
    EXPECT_TRUE(hasClass("chip-3", "scale"));
    EXPECT_TRUE(hasClass("chip-4", "chromatic"));
    EXPECT_TRUE(hasClass("chip-4", "off"));
    EXPECT_FALSE(hasClass("chip-3", "off"));
    // The text joins the chip's two labels without a space: the flat third as the main label, then
    // G. Switching to note names below swaps the two.
    EXPECT_EQ(onPage("chip-3"), "\u266D3G");
    EXPECT_EQ(text("degree_button"), "Chord tones");
    EXPECT_EQ(text("pattern_type"), "chord");
    // The open high E is the root, inside: a ring.
    EXPECT_TRUE(hasClass(marker(0, 0), "ring"));
    EXPECT_TRUE(hasClass(marker(0, 0), "root"));
    EXPECT_EQ(onPage(marker(0, 3)), "\u266D3");

    ASSERT_TRUE(click("labels-notes"));
    EXPECT_EQ(text("label_mode"), "notes");
    EXPECT_EQ(onPage("chip-3"), "G\u266D3");
    EXPECT_EQ(onPage(marker(0, 3)), "G");

    ASSERT_TRUE(click("labels-off"));
    EXPECT_EQ(text("label_mode"), "off");
    EXPECT_TRUE(hasClass(marker(0, 0), "hidden"));
    EXPECT_TRUE(hasClass(marker(0, 3), "hidden"));
    EXPECT_TRUE(hasClass(marker(0, 0), "ring")) << "a hidden marker keeps its classes";
    EXPECT_EQ(onPage("chip-3"), "\u266D3G") << "chips keep their labels";
}

TEST_F(NotePickerViewTest, ChromaticScaleMarksEveryNoteAsScaleWithoutSecondLabels)
{
    openPicker(test::scaleSelection("major", 0));
    // Choosing the chromatic scale changes more than the pattern: it turns on all twelve degrees
    // and moves the labels to note names. No chip is singled out as root afterwards.
    ASSERT_TRUE(choose("pattern-select", findScale("chromatic")));

    EXPECT_TRUE(flag("is_chromatic_scale"));
    EXPECT_EQ(edited().labels, LabelMode::Notes);
    EXPECT_EQ(edited().degrees, test::degreesAt({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(edited().preset, "all");
    for (int i = 0; i < 12; ++i) {
        EXPECT_TRUE(hasClass("chip-" + std::to_string(i), "scale")) << i;
        EXPECT_FALSE(hasClass("chip-" + std::to_string(i), "root")) << i;
    }
    // The B string is index 1, and one fret above its open B lies C, pitch class 0, which is the
    // root chosen above.
    EXPECT_TRUE(hasClass(marker(1, 1), "scale")) << "C on the B string, the root, is a scale note too";
    EXPECT_EQ(onPage("chip-1"), "C\u266F");
    EXPECT_TRUE(harness.pageHasClass(source, "chip-1", "off") == false);
    // The second child holds the chip's second label. Its class is looked at after a render, once
    // the bindings have caught up with the new pattern.
    const dom::Element* second = byId("chip-1")->GetChild(1);
    harness.context.Render();
    EXPECT_TRUE(second->IsClassSet("d-none"));
}

TEST_F(NotePickerViewTest, FretNumbersSetAndStretchTheRangeStringLabelsToggleStrings)
{
    openPicker(test::scaleSelection("major", 0));

    // A plain click sets both ends of the range and the anchor to this fret.
    ASSERT_TRUE(click("fretno-7"));
    EXPECT_EQ(text("summary"), "All strings \u00B7 Fret 7");
    // A shift-click spans from the anchor to the clicked fret and leaves the anchor alone. From
    // anchor 7, fret 3 gives 3 to 7; fret 12 then gives 7 to 12, not 3 to 12, because the range is
    // rebuilt from the anchor and not extended.
    ASSERT_TRUE(click("fretno-3", true));
    EXPECT_EQ(edited().fretFrom, 3);
    EXPECT_EQ(edited().fretTo, 7);
    EXPECT_EQ(edited().fretAnchor, 7);
    ASSERT_TRUE(click("fretno-12", true));
    EXPECT_EQ(edited().fretFrom, 7);
    EXPECT_EQ(edited().fretTo, 12);
    EXPECT_TRUE(harness.pageHasClass(source, "fretno-9", "in-range"));
    EXPECT_FALSE(harness.pageHasClass(source, "fretno-3", "in-range"));

    // A click on the number's inner text counts for its fret; a click on a cell changes nothing.
    ASSERT_TRUE(click("str-4"));
    EXPECT_FALSE(edited().strings[4]);
    EXPECT_TRUE(harness.pageHasClass(source, "badge-4", "off"));
    EXPECT_FALSE(hasClass(cell(4, 9), "active"));
    const NoteSelection before = edited();
    // Drops the batches recorded so far, so the empty list below shows that the click on a cell
    // sent nothing to the page.
    harness.renderer.clear();
    ASSERT_TRUE(click(cell(2, 9)));
    EXPECT_EQ(edited(), before);
    harness.context.Render();
    EXPECT_THAT(harness.renderer.batches(), IsEmpty());
    ASSERT_TRUE(click("badge-4"));
    EXPECT_TRUE(edited().strings[4]) << "the badge sits inside the string label";

    // Clearing turns off the six strings and collapses the range to the open position, so fret 0
    // is both its start and its end. With no string on, no note is left to play and has_notes
    // turns false.
    ASSERT_TRUE(click("clear-positions"));
    EXPECT_EQ(edited().strings, (std::array<bool, 6>{}));
    EXPECT_TRUE(hasClass("fretno-0", "range-start"));
    EXPECT_TRUE(hasClass("fretno-0", "range-end"));
    EXPECT_FALSE(flag("has_notes"));
    ASSERT_TRUE(click("all-strings"));
    EXPECT_EQ(edited().fretTo, 0) << "all strings leaves the range at fret 0";
    EXPECT_TRUE(hasClass(cell(3, 0), "active"));
}

// Keys reach what a click edits: the page stops Tab at each chip, string label and fret number of
// the picker and presses them with Space and Enter. The reference page reads strings and frets only.
TEST_F(NotePickerViewTest, WhatAClickEditsIsAButtonForTheKeys)
{
    // Looks at the attributes in the mirrored page, not in the document, because the page is what
    // acts on Tab, Space and Enter. Returning an AssertionResult lets a failure name the element
    // and the attributes it had, and a missing node gets a message of its own.
    const auto pressable = [this](const std::string& id) {
        harness.context.Render();
        const dom::PageMirror::Node* node = harness.renderer.page().find(source, id);
        if (node == nullptr) {
            return testing::AssertionFailure() << id << " is not on the page";
        }
        const auto attribute = [node](const char* name) {
            const auto found = node->attributes.find(name);
            return found == node->attributes.end() ? std::string("<none>") : found->second;
        };
        if (attribute("tabindex") != "0" || attribute("role") != "button") {
            return testing::AssertionFailure()
                   << id << ": tabindex " << attribute("tabindex") << ", role " << attribute("role");
        }
        return testing::AssertionSuccess();
    };
    std::vector<std::string> chips;
    std::vector<std::string> board;
    for (int i = 0; i < 12; ++i) {
        chips.push_back("chip-" + std::to_string(i));
    }
    for (int s = 0; s < 6; ++s) {
        board.push_back("str-" + std::to_string(s));
    }
    for (int f = 0; f <= 24; ++f) {
        board.push_back("fretno-" + std::to_string(f));
    }

    openPicker(test::scaleSelection("major", 0));
    for (const auto& id : chips) {
        EXPECT_TRUE(pressable(id));
    }
    for (const auto& id : board) {
        EXPECT_TRUE(pressable(id));
    }
    EXPECT_FALSE(pressable("cell-2-5")) << "a cell does nothing when pressed";
    // The picker is closed before the reference page opens, and openReference() then points
    // `model` and `source` at that page, so the same lambda reads the other document.
    ASSERT_TRUE(click("cancel"));
    manager.processPending();

    openReference();
    // The degrees stay editable on the reference page, so its chips are still buttons although the
    // string labels and fret numbers are not.
    for (const auto& id : chips) {
        EXPECT_TRUE(pressable(id));
    }
    for (const auto& id : board) {
        EXPECT_FALSE(pressable(id));
    }
}

// Toggling a chip changes that degree only, and the batch carries nothing else of the board.
TEST_F(NotePickerViewTest, AChipToggleSendsOnlyWhatChanged)
{
    openPicker(test::scaleSelection("major", 0)); // C major
    harness.context.Render();
    // Empties the record after the opening has been rendered, so that the single batch expected
    // below holds the toggle and nothing of the initial page.
    harness.renderer.clear();

    ASSERT_TRUE(click("chip-4")); // E, III
    EXPECT_EQ(edited().degrees, test::degreesAt({0, 2, 5, 7, 9, 11}));
    EXPECT_EQ(edited().preset, "custom");
    // A cell's "active" class depends on the strings and the fret range only. Switching a degree
    // off hides the markers of that note but must not touch the cells.
    EXPECT_TRUE(hasClass(cell(0, 0), "active")) << "cells keep their state";
    EXPECT_TRUE(hasClass(marker(0, 0), "hidden"));
    EXPECT_TRUE(hasClass("chip-4", "off"));

    harness.context.Render();
    ASSERT_EQ(harness.renderer.batches().size(), 1u);
    const nlohmann::json& ops = harness.renderer.batches().front()["ops"];
    std::set<std::string> touched;
    for (const auto& op : ops) {
        const dom::Element* element = harness.context.elementByUid(op["n"].get<std::uint32_t>());
        ASSERT_NE(element, nullptr) << op.dump();
        const dom::Element* named = element;
        // An operation may address a node without an id, such as something inside a chip or an
        // option of the preset box. Climbing to the nearest ancestor that has an id assigns it to
        // the element a reader would recognise; "?" stands for having found none.
        while (named != nullptr && named->GetId().empty()) {
            named = named->GetParentNode();
        }
        touched.insert(named != nullptr ? named->GetId() : "?");
    }
    // E lies on 12 positions of frets 0..24: the chip, those markers, the note names, the preset box.
    std::set<std::string> expected = {"chip-4", "note-names", "subpattern-select"};
    for (int s = 0; s < 6; ++s) {
        for (int f = 0; f <= 24; ++f) {
            // Pitch class 4 is E, the third of C major that the chip switched off. The A string,
            // for instance, reaches it at frets 7 and 19. Computing the positions from the tuning
            // keeps the expected set exact: an extra marker in the batch fails the test just as a
            // missing one does.
            if (pitchClass(openNote(s) + f) == 4) {
                expected.insert(marker(s, f));
            }
        }
    }
    EXPECT_EQ(touched, expected);
    RecordProperty("ops_per_chip_toggle", static_cast<int>(ops.size()));
    std::printf("one chip toggle: %zu ops in one batch\n", ops.size());
}

TEST_F(NotePickerViewTest, FillingTheSelectsEditsNothing)
{
    // A chord with custom tones: rebuilding the pattern box for chords selects the chord, which
    // dispatches "change" at once; taken as the user's, it would reset the tones.
    NoteSelection selection = test::chordSelection("diminished", 2);
    selection.degrees = test::degreesAt({0, 6});
    selection.preset = "custom";
    openPicker(selection);

    // Compares the whole selection with the one handed in, so a reset of the degrees, the preset
    // or any other field while the boxes are being filled would show up here.
    EXPECT_EQ(edited(), selection);
    EXPECT_EQ(select("root-select")->GetSelection(), 2);
    EXPECT_EQ(optionTexts("root-select").size(), 12u);
    EXPECT_EQ(optionTexts("root-select")[1], "C\u266F");
    EXPECT_THAT(optionTexts("pattern-select"), ElementsAre("Major", "Minor", "Augmented", "Diminished"));
    EXPECT_EQ(select("pattern-select")->GetSelection(), 3);
    // The page has to show the same choice as the document: "Diminished" is the fourth entry,
    // index 3.
    EXPECT_EQ(harness.renderer.page().find(source, "pattern-select")->selection, 3);

    // Switching the type refills the box with the other catalogue and selects the stored scale.
    ASSERT_TRUE(click("type-scale"));
    EXPECT_EQ(optionTexts("pattern-select").size(), scaleCatalogue().size());
    EXPECT_EQ(select("pattern-select")->GetSelection(), 0);
    EXPECT_EQ(edited().preset, "all");
    EXPECT_EQ(optionTexts("subpattern-select").front(), "All scale notes");
}

TEST_F(NotePickerViewTest, PatternRootAndPresetChoicesAreEdits)
{
    openPicker(test::scaleSelection("natural-minor", 9));
    // Switches a degree first, so that the selection is no longer the plain scale. Only then does
    // the check after the pattern change show that the degrees were reset.
    ASSERT_TRUE(click("chip-2"));
    ASSERT_TRUE(choose("pattern-select", findScale("dorian")));
    EXPECT_EQ(edited().scaleIndex, findScale("dorian"));
    EXPECT_EQ(edited().degrees, test::degreesAt({0, 2, 3, 5, 7, 9, 10}))
        << "a pattern change resets the degrees";
    EXPECT_EQ(edited().preset, "all");

    ASSERT_TRUE(choose("root-select", 4));
    EXPECT_EQ(edited().root, 4);
    EXPECT_EQ(text("subtitle"), "E Dorian \u00B7 Standard tuning");
    // The list starts with the entry for the whole scale, then the heading for chords at index 1,
    // so the first chord sits at index 2. On root E in Dorian that chord is E minor.
    EXPECT_EQ(optionTexts("subpattern-select")[1], "\u2014 Chords \u2014");
    EXPECT_THAT(optionTexts("subpattern-select")[2], testing::StartsWith("I \u00B7 Em"))
        << "built on the new root";

    // One past the heading is the first pentatonic. A missing heading would give -1 + 1 = 0, which
    // the assertion below refuses.
    const int pentatonic = optionIndex("subpattern-select", "\u2014 Pentatonics \u2014") + 1;
    ASSERT_GT(pentatonic, 0);
    const std::string label = optionTexts("subpattern-select")[static_cast<std::size_t>(pentatonic)];
    ASSERT_TRUE(choose("subpattern-select", pentatonic));
    EXPECT_THAT(edited().preset, testing::StartsWith("pent:"));
    EXPECT_EQ(std::count(edited().degrees.begin(), edited().degrees.end(), true), 5);
    // The tick is where the box is brought back in line with the selection. The chosen preset is a
    // listed one, so no row is added in front and both the index and its text must stay as they
    // were.
    tick();
    EXPECT_EQ(select("subpattern-select")->GetSelection(), pentatonic);
    EXPECT_EQ(optionTexts("subpattern-select")[static_cast<std::size_t>(pentatonic)], label);
}

TEST_F(NotePickerViewTest, CustomSelectionComesAndGoesWithTheChips)
{
    openPicker(test::scaleSelection("major", 7));
    EXPECT_EQ(optionTexts("subpattern-select").front(), "All scale notes");

    // In G major, eleven semitones above the root is F sharp, the seventh. Without it the degrees
    // match no longer "all", so a "Custom selection" row appears at the front and pushes "All
    // scale notes" from index 0 to 1.
    ASSERT_TRUE(click("chip-11"));
    EXPECT_EQ(optionTexts("subpattern-select").front(), "Custom selection");
    EXPECT_EQ(select("subpattern-select")->GetSelection(), 0);

    // "Custom selection" and a heading are no choices: the box shows the preset again next tick.
    const int heading = optionIndex("subpattern-select", "\u2014 Chords \u2014");
    for (int index : {0, heading}) {
        const NoteSelection before = edited();
        // The message moves the box to a row that stands for no preset. The selection must stay
        // equal to the copy, and the box returns to index 0 only with the tick, first in the
        // document and then, after a render, on the page.
        ASSERT_TRUE(choose("subpattern-select", index));
        EXPECT_EQ(edited(), before);
        tick();
        EXPECT_EQ(select("subpattern-select")->GetSelection(), 0);
        harness.context.Render();
        EXPECT_EQ(harness.renderer.page().find(source, "subpattern-select")->selection, 0);
    }

    ASSERT_TRUE(choose("subpattern-select", 1)); // All scale notes
    EXPECT_EQ(edited().preset, "all");
    EXPECT_EQ(edited().degrees, test::degreesAt({0, 2, 4, 5, 7, 9, 11}));
    // Once the preset is "all" again the tick removes the custom row, so "All scale notes" moves
    // back from index 1 to index 0.
    tick();
    EXPECT_EQ(optionTexts("subpattern-select").front(), "All scale notes");
    EXPECT_EQ(select("subpattern-select")->GetSelection(), 0);
}

TEST_F(NotePickerViewTest, OkHandsBackTheEditCancelAndEscapeDoNot)
{
    const NoteSelection start = aMinorOnLowStrings();
    openPicker(start);
    // Changes the root only. Comparing the strings afterwards shows that the fields left alone
    // come back with the accepted selection.
    ASSERT_TRUE(choose("root-select", 2));
    ASSERT_TRUE(click("ok"));
    manager.processPending();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, Result::Status::Accepted);
    EXPECT_EQ(returned.root, 2);
    EXPECT_EQ(returned.strings, start.strings);

    openPicker(start);
    EXPECT_EQ(edited(), start) << "a new opening starts from the opener's selection";
    // Switches the root degree off and then abandons the edit. The callback must not receive it,
    // but the dialog keeps it, which the opening without a selection further down relies on.
    ASSERT_TRUE(click("chip-0"));
    ASSERT_TRUE(click("cancel"));
    manager.processPending();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].status, Result::Status::Cancelled);
    EXPECT_TRUE(results[1].values.empty());
    EXPECT_FALSE(results[1].selection.has_value()) << "a cancelled picker hands back no selection";
    ASSERT_TRUE(results[0].selection.has_value());
    EXPECT_EQ(*results[0].selection, returned) << "an accepted result is a copy: later edits leave it alone";

    // Opened without a selection, the dialog shows the abandoned edit; Escape cancels it.
    openPicker(nullptr);
    EXPECT_FALSE(edited().degrees[0]);
    // The key is sent to the OK button on purpose: Escape has to cancel even when it starts on the
    // control that would accept.
    ASSERT_TRUE(send({{"type", "keydown"}, {"n", byId("ok")->uid()}, {"key", "Escape"}, {"code", "Escape"}}));
    manager.processPending();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2].status, Result::Status::Cancelled);
    EXPECT_THAT(harness.problems(), IsEmpty());
}

TEST_F(NotePickerViewTest, ChooseNotesOnTheTrainingPageTakesThePickersChoice)
{
    stored.trainingSelection = test::scaleSelection("major", 0);
    manager.navigate(ViewId::Training, {});
    manager.processPending();
    // Reads the training page by its own document name, so it works while `source` points at the
    // picker lying above it.
    const auto training = [&](const std::string& id) { return harness.pageText("ui/training.rml", id); };
    ASSERT_EQ(training("selection-title"), "C Major (Ionian)");

    manager.currentPage()->document()->GetElementById("choose-notes")->Click();
    manager.processPending();
    // The training page opened the dialog here, not openPicker(), so the two names that the lookup
    // helpers depend on are set by hand before view() is called.
    model = "note_picker";
    source = "ui/note_picker.rml";
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(edited(), stored.trainingSelection);
    ASSERT_TRUE(choose("root-select", 9));
    // Abandons the changed root. The title must stay at C major, and the second opening must start
    // from C again rather than from the abandoned A.
    ASSERT_TRUE(click("cancel"));
    manager.processPending();
    EXPECT_EQ(training("selection-title"), "C Major (Ionian)");

    manager.currentPage()->document()->GetElementById("choose-notes")->Click();
    manager.processPending();
    EXPECT_EQ(edited().root, 0) << "the picker starts from the training page's selection again";
    ASSERT_TRUE(choose("root-select", 9));
    ASSERT_TRUE(click("fretno-5"));
    ASSERT_TRUE(click("ok"));
    manager.processPending();
    EXPECT_EQ(training("selection-title"), "A Major (Ionian)");
    EXPECT_EQ(training("selection-details"), "All strings \u00B7 Fret 5");
    // The preview shows the four notes of A major at fret 5: A, E, D and A again.
    const std::function<int(const dom::Element*)> insideDots = [&](const dom::Element* element) {
        int dots = element->IsClassSet("mb-dot") && !element->IsClassSet("hidden") &&
                   !element->IsClassSet("outside");
        for (int i = 0; i < element->GetNumChildren(); ++i) {
            dots += insideDots(element->GetChild(i));
        }
        return dots;
    };
    // At fret 5 the D and G strings sound G and C, which A major does not contain, so only four of
    // the six strings leave a dot inside the range.
    EXPECT_EQ(insideDots(manager.currentPage()->document()->GetElementById("mini-setup")), 4);
}

TEST_F(NotePickerViewTest, ReferenceShowsTheWholeNeckAndSavesEveryEdit)
{
    // Starts from a selection limited to two strings and frets 5 to 8, so the checks below show
    // that the page widens it to six strings and frets 0 to 24 when it opens.
    stored.referenceSelection = aMinorOnLowStrings();
    openReference();
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(edited().strings, (std::array<bool, 6>{true, true, true, true, true, true}));
    EXPECT_EQ(edited().fretFrom, 0);
    EXPECT_EQ(edited().fretTo, 24);
    EXPECT_TRUE(hasClass("fretno-0", "range-start"));
    EXPECT_TRUE(hasClass("fretno-24", "range-end"));
    // With the whole neck in use the numbers between the ends are not highlighted, although fret 5
    // lies between 0 and 24. Only the two ends carry a class.
    EXPECT_FALSE(hasClass("fretno-5", "in-range"));
    EXPECT_FALSE(std::filesystem::exists(settings::settingsFilePath())) << "showing is no edit";

    // String labels and fret numbers are for reading here: no change and no save.
    ASSERT_TRUE(click("str-2"));
    ASSERT_TRUE(click("fretno-7"));
    EXPECT_TRUE(edited().strings[2]);
    EXPECT_EQ(edited().fretTo, 24);
    EXPECT_FALSE(std::filesystem::exists(settings::settingsFilePath()));

    ASSERT_TRUE(choose("pattern-select", findScale("chromatic")));
    // Loads the file into a separate object, so these checks read what was written to disk. That
    // `stored` holds the same edit in memory is checked on its own below.
    settings::AppSettings saved;
    settings::loadSettings(saved);
    EXPECT_TRUE(saved.referenceSelection.isChromatic());
    EXPECT_EQ(saved.referenceSelection.labels, LabelMode::Notes);
    EXPECT_EQ(stored.referenceSelection, edited());

    ASSERT_TRUE(click("chip-1"));
    settings::loadSettings(saved);
    EXPECT_FALSE(saved.referenceSelection.degrees[1]);
    EXPECT_EQ(saved.trainingSelection, NoteSelection{}) << "the training selection is left alone";

    // Leaving saves once more; coming back reloads the stored selection over the whole neck.
    std::filesystem::remove(settings::settingsFilePath());
    ASSERT_TRUE(click("back"));
    manager.processPending();
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_TRUE(std::filesystem::exists(settings::settingsFilePath()));
    // Empties the strings behind the page's back. Reopening turns all six on again, while the
    // degree switched off earlier stays off: strings and frets are replaced on opening, the
    // degrees are kept.
    stored.referenceSelection.strings = {};
    openReference();
    EXPECT_EQ(edited().strings, (std::array<bool, 6>{true, true, true, true, true, true}));
    EXPECT_FALSE(edited().degrees[1]);
}

// A wheel line scrolls the frets 60 CSS px sideways, whichever way it turns and whatever the
// window's scale: offsets are CSS px, which are the same physical size on a doubled screen.
TEST_F(NotePickerViewTest, WheelScrollsTheFretsTheSameDistanceAtEveryScale)
{
    openPicker(test::scaleSelection("major", 0));
    // Counts the wheel events that travel up as far as the document. The scroll area sits below
    // it, so an event that is handled and stopped there is not counted.
    struct Counter : dom::EventListener {
        void ProcessEvent(dom::Event&) override { ++count; }
        int count = 0;
    } reachedDocument;
    view()->document()->AddEventListener("mousescroll", &reachedDocument);
    const auto wheel = [&](double dx, double dy) {
        return send({{"type", "wheel"}, {"n", byId("fb-inner")->uid()}, {"dx", dx}, {"dy", dy}});
    };
    for (float ratio : {1.0f, 2.0f}) {
        // Each ratio starts from offset 0 and must end at the same offsets. Multiplying the step
        // by the ratio would give 120 instead of 60 in the second round.
        harness.context.SetDensityIndependentPixelRatio(ratio);
        byId("fb-scroll")->SetScrollLeft(0);
        ASSERT_TRUE(wheel(0, 1));
        EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 60.0f) << ratio;
        // Both directions add up before they are converted: 2 + 0.5 lines at 60 px each are 150,
        // and 60 + 150 is 210. The opposite turn of one line then leads back to 150.
        ASSERT_TRUE(wheel(2, 0.5));
        EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 210.0f) << ratio;
        ASSERT_TRUE(wheel(0, -1));
        EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 150.0f) << ratio;
    }
    EXPECT_EQ(reachedDocument.count, 0) << "a handled wheel stops here";
    harness.context.Render();
    EXPECT_DOUBLE_EQ(harness.renderer.page().find(source, "fb-scroll")->scrollLeft, 150.0);

    // Without movement there is nothing to scroll, so the offset stays and the event goes up to
    // the document, where the counter sees it for the first time.
    ASSERT_TRUE(wheel(0, 0));
    EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 150.0f);
    EXPECT_EQ(reachedDocument.count, 1) << "an empty wheel event goes on";
    // The listener is a local object registered by address, while the document lives on past this
    // test body. It has to be taken off before it goes out of scope.
    view()->document()->RemoveEventListener("mousescroll", &reachedDocument);

    // Opening again starts at the nut.
    ASSERT_TRUE(click("cancel"));
    manager.processPending();
    openPicker(nullptr);
    EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 0.0f);
}

// Each tuning names the strings by its open notes, places every note by them and is named in
// the subtitle; the selection keeps its strings and frets.
TEST_F(NotePickerViewTest, EveryTuningLabelsTheStringsAndPlacesTheNotes)
{
    struct Case {
        std::string tuning;
        std::string subtitle;
        std::string strings; // the names shown, string 1 first
    };
    // A tuning written as numbers lists the strings from the sixth to the first, the reverse of
    // the names expected here. In the last case 40 is the low E, shown last, and 62 is a D (62 mod
    // 12 = 2), shown first.
    const Case cases[] = {
        {"standard", "Standard tuning", "EBGDAE"},
        {"drop-d", "Drop D", "EBGDAD"},
        {"half-step-down", "Half-step down", "D\u266FA\u266FF\u266FC\u266FG\u266FD\u266F"},
        {"dadgad", "DADGAD", "DAGDAD"},
        {"open-g", "Open G", "DBGDGD"},
        {"open-d", "Open D", "DAF\u266FDAD"},
        {"open-e", "Open E", "EBG\u266FEBE"},
        {"all-fourths", "All fourths", "FCGDAE"},
        {"40 45 50 55 59 62", "Custom tuning", "DBGDAE"},
    };
    // The chromatic scale in the notes mode leaves no marker hidden, so each string's open marker
    // can be read as a note name, whatever the tuning.
    NoteSelection selection = test::scaleSelection("chromatic", 0);
    selection.labels = LabelMode::Notes;
    stored.referenceSelection = selection;
    for (const Case& c : cases) {
        // The tuning changes while the reference page is not showing. The opening that follows has
        // to pick it up, and "back" at the end of the loop makes the next round a fresh opening.
        stored.fretboard.tuning = *parseTuning(c.tuning);
        openReference();
        EXPECT_EQ(text("subtitle"), "Chromatic \u00B7 " + c.subtitle);
        std::string names;
        std::string opens;
        for (int s = 0; s < stringCount; ++s) {
            // The label's text is the string number directly followed by the note name, for
            // example "6E". The first character is checked as the number, and the rest is
            // collected because a name with a sharp takes more than one byte.
            const std::string label = onPage("str-" + std::to_string(s));
            EXPECT_EQ(label.substr(0, 1), std::to_string(s + 1)) << c.tuning;
            names += label.substr(1);
            opens += onPage(marker(s, 0));
        }
        EXPECT_EQ(names, c.strings) << c.tuning;
        EXPECT_EQ(opens, c.strings) << "the open strings sound the tuning's notes";
        // Fret 5 of string 6 sounds its open note and five semitones.
        EXPECT_EQ(onPage(marker(5, 5)), pitchClassName(stored.fretboard.tuning.openNotes[5] + 5)) << c.tuning;
        EXPECT_EQ(edited().strings, (std::array<bool, 6>{true, true, true, true, true, true}));
        ASSERT_TRUE(click("back"));
        manager.processPending();
    }
    EXPECT_THAT(harness.problems(), IsEmpty());

    // In the picker the summary names the strings by the tuning, and the notes follow it.
    stored.fretboard.tuning = *parseTuning("drop-d");
    NoteSelection low = test::scaleSelection("major", 2); // D major
    low.strings = {false, false, false, false, false, true};
    // A range from 0 to 0 is described as "Open strings" instead of by a fret number. The lowered
    // sixth string then sounds D, the root, so the position holds a note; in standard tuning it
    // would be E.
    low.fretFrom = low.fretTo = low.fretAnchor = 0;
    openPicker(low);
    EXPECT_EQ(text("summary"), "String 6 \u00B7 D \u00B7 Open strings");
    EXPECT_EQ(text("subtitle"), "D Major (Ionian) \u00B7 Drop D");
    EXPECT_TRUE(flag("has_notes")) << "the low D is the root of D major";
    EXPECT_TRUE(hasClass(marker(5, 0), "root"));
}

// A left-handed neck is the same board mirrored by the style sheet: the class on "board", every
// element and label where it was, and the string labels, fret numbers and wheel still work.
TEST_F(NotePickerViewTest, ALeftHandedNeckIsMirroredAndStillTakesClicksAndTheWheel)
{
    // Set before the dialog opens, because the class on the board is brought up to date when the
    // view is shown.
    stored.fretboard.leftHanded = true;
    openPicker(test::scaleSelection("major", 0));
    EXPECT_TRUE(harness.pageHasClass(source, "board", "left-handed"));
    EXPECT_EQ(onPage("str-5"), "6E");
    EXPECT_EQ(onPage(marker(5, 3)), "V") << "G on the low E string in C major";

    ASSERT_TRUE(click("fretno-7"));
    ASSERT_TRUE(click("fretno-3", true));
    EXPECT_EQ(edited().fretFrom, 3);
    EXPECT_EQ(edited().fretTo, 7);
    ASSERT_TRUE(click("str-0"));
    EXPECT_FALSE(edited().strings[0]);
    // Two lines towards the high frets still add 2 * 60 = 120 to the offset. The mirroring must
    // not reverse the sign, since it only affects drawing.
    ASSERT_TRUE(send({{"type", "wheel"}, {"n", byId("fb-inner")->uid()}, {"dx", 0}, {"dy", 2}}));
    EXPECT_FLOAT_EQ(byId("fb-scroll")->GetScrollLeft(), 120.0f) << "towards the high frets, as drawn";

    // Back to right-handed: the next showing drops the class.
    ASSERT_TRUE(click("cancel"));
    manager.processPending();
    stored.fretboard.leftHanded = false;
    openPicker(nullptr);
    EXPECT_FALSE(harness.pageHasClass(source, "board", "left-handed"));

    // The real style sheet mirrors the board and turns its texts back.
    std::ifstream sheet(harness.root / "ui" / "fretboard.rcss");
    const std::string rules{std::istreambuf_iterator<char>(sheet), std::istreambuf_iterator<char>()};
    EXPECT_NE(rules.find(".board.left-handed {\n    transform: scaleX(-1);"), std::string::npos);
}

// Sharps, flats, or the key signature of the selection: names everywhere a note is shown
// (subtitle, note names, chips, markers, the root and preset lists), never the stored keys.
TEST_F(NotePickerViewTest, NotesAreSpelledAsTheSettingsAsk)
{
    // One setting and selection with the names expected from them. rootOption10 is the text of
    // entry 10 in the root list, ten semitones above C, which is where the spellings A sharp and B
    // flat differ.
    struct Case {
        Accidentals accidentals;
        NoteSelection selection;
        std::string subtitle;
        std::string noteNames;
        std::string rootOption10;
    };
    const Case cases[] = {
        {Accidentals::Sharps, test::scaleSelection("major", 5), "F Major (Ionian)", "F G A A\u266F C D E",
         "A\u266F"},
        {Accidentals::Flats, test::scaleSelection("major", 4), "E Major (Ionian)",
         "E G\u266D A\u266D A B D\u266D E\u266D", "B\u266D"},
        {Accidentals::Flats, test::scaleSelection("chromatic", 1), "Chromatic",
         "D\u266D D E\u266D E F G\u266D G A\u266D A B\u266D B C", "B\u266D"},
        {Accidentals::Key, test::scaleSelection("major", 5), "F Major (Ionian)", "F G A B\u266D C D E",
         "B\u266D"},
        {Accidentals::Key, test::scaleSelection("major", 4), "E Major (Ionian)",
         "E F\u266F G\u266F A B C\u266F D\u266F", "B\u266D"},
        {Accidentals::Key, test::scaleSelection("major", 10), "B\u266D Major (Ionian)",
         "B\u266D C D E\u266D F G A", "B\u266D"},
        {Accidentals::Key, test::scaleSelection("dorian", 7), "G Dorian", "G A B\u266D C D E F", "B\u266D"},
        // B♭ minor has five flats: the root list names each root as it would be spelled.
        {Accidentals::Key, test::scaleSelection("natural-minor", 9), "A Natural minor (Aeolian)",
         "A B C D E F G", "B\u266D"},
        {Accidentals::Key, test::chordSelection("minor", 10), "B\u266D Minor", "B\u266D D\u266D F",
         "B\u266D"},
        {Accidentals::Key, test::scaleSelection("chromatic", 10), "Chromatic",
         "A\u266F B C C\u266F D D\u266F E F F\u266F G G\u266F A", "A\u266F"},
    };
    for (const Case& c : cases) {
        stored.fretboard.accidentals = c.accidentals;
        NoteSelection selection = c.selection;
        // Puts the note name first on each chip, which the comparison of the chip's text below
        // needs.
        selection.labels = LabelMode::Notes;
        openPicker(selection);
        EXPECT_EQ(text("subtitle"), c.subtitle + " \u00B7 Standard tuning");
        EXPECT_EQ(text("note_names"), c.noteNames) << c.subtitle;
        EXPECT_EQ(optionTexts("root-select")[10], c.rootOption10) << c.subtitle;
        // In the notes mode a chip's main label is its note.
        const std::string second = pitchClassName(selection.root + 1, spellingOf(c.accidentals, selection));
        EXPECT_EQ(onPage("chip-1").substr(0, second.size()), second) << c.subtitle;
        EXPECT_EQ(edited().root, c.selection.root) << "the stored root stays a number";
        ASSERT_TRUE(click("cancel"));
        manager.processPending();
    }

    // The presets name their chords' roots by the key, and keep their keys.
    stored.fretboard.accidentals = Accidentals::Key;
    // In F major the fourth degree is B flat, which a sharps-only spelling would list as A sharp.
    // Finding the entry by its full text covers both the name and the chord's quality.
    openPicker(test::scaleSelection("major", 5));
    EXPECT_NE(optionIndex("subpattern-select", "IV \u00B7 B\u266D (Major)"), -1);
    EXPECT_THAT(harness.problems(), IsEmpty());
}

// The fourth label mode names each note by its interval above the root.
TEST_F(NotePickerViewTest, IntervalLabelsReadTheMinorPentatonicAsAGuitaristDoes)
{
    NoteSelection selection = test::scaleSelection("minor-pentatonic", 9); // A C D E G
    openPicker(selection);
    ASSERT_TRUE(click("labels-intervals"));
    EXPECT_EQ(text("label_mode"), "intervals");
    EXPECT_EQ(edited().labels, LabelMode::Intervals);
    std::string chips;
    // These are the semitone offsets of the scale's five notes and so the ids of their chips. The
    // trailing space after each keeps neighbouring labels apart in the joined string.
    for (int i : {0, 3, 5, 7, 10}) {
        chips += onPage("chip-" + std::to_string(i)) + " ";
    }
    EXPECT_EQ(chips, "1A \u266D3C 4D 5E \u266D7G ");
    EXPECT_EQ(onPage(marker(5, 5)), "1") << "A on the low E string";
    // Fret 8 on the low E string is C, three semitones above A and hence the flat third.
    EXPECT_EQ(onPage(marker(5, 8)), "\u266D3");
    EXPECT_EQ(onPage(marker(4, 0)), "1");
    EXPECT_TRUE(harness.pageHasClass(source, "labels-intervals", "selected"));

    // Degree labels count places in the scale while interval labels count the distance from the
    // root. C is the second note of A C D E G, so the same marker changes from a flat third to II.
    ASSERT_TRUE(click("labels-degrees"));
    EXPECT_EQ(onPage(marker(5, 8)), "II") << "the degree of C in the minor pentatonic";
}

// The program's own factory: "Choose notes" opens a dialog (it did nothing before).
TEST(NotePickerFactory, ThePickerIsADialogOfTheProgram)
{
    test::ViewHarness harness;
    // Passes the document root and no factory of its own, unlike the fixture, so the picker has to
    // come from the program's own set of views.
    ui::ViewManager manager{nullptr, [] {}, {harness.root, {}}};
    manager.setContext(&harness.context);
    manager.navigate(ViewId::Start, {});
    // The page and the dialog are requested together and handled by one processPending(). The
    // parameters are left empty, so the dialog has to open without a selection being handed to it.
    manager.openDialog(ViewId::NotePicker, {}, {});
    manager.processPending();

    EXPECT_THAT(harness.problems(), IsEmpty());
    ASSERT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(manager.dialogs().front().view->kind(), ui::ViewKind::Dialog);
    EXPECT_TRUE(manager.dialogs().front().view->document()->IsModal());
    manager.shutdown();
}

} // namespace
