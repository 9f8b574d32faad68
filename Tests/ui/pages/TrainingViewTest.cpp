/*
 * Exercises the training page through its data model and rendered page while a real training
 * engine deals and judges the notes. A test fills the stored settings, calls open() so that the
 * page reads them, presses controls by id, and then hands the engine notes or sample blocks. What
 * the page shows is read back through the model's variables or the harness's page text. Page and
 * engine share one hand-moved clock, so every wait is exact and takes no real time. The engine
 * must tick after a target is dealt before it judges, so most steps go through listen() or
 * answer(). Derived fixtures add a practice history, a check of dirty marks, input levels, a real
 * JACK stream and rendered noise.
 */
#include "ui/pages/TrainingView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "audio/SoundFontSynth.h"
#include "core/AppCore.h"
#include "dom/DataModel.h"
#include "dom/ElementDocument.h"
#include "history/PracticeHistory.h"
#include "settings/AppSettings.h"
#include "settings/SelectionFile.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/ScopedEnv.h"
#include "support/SqliteRows.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "theory/Accidentals.h"
#include "theory/Catalogue.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"
#include "training/TrainingEngine.h"
#include "ui/framework/ViewManager.h"
#include "ui/framework/ViewParts.h"
#include "ui/pages/StartView.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

using namespace core;
using namespace settings;
using namespace theory;
using namespace training;

using namespace std::chrono_literals;
using ui::ViewId;

namespace {

// Keeps the result callback of the last dialog a view asked for, so a test can answer it.
class DialogNavigator : public test::RecordingNavigator {
public:
    void openDialog(ViewId id, ui::Parameters parameters, ui::ResultCallback onClose) override
    {
        // Copied before the next line moves onClose away; in the other order the kept callback
        // would be left empty or unspecified.
        lastCallback = onClose;
        RecordingNavigator::openDialog(id, std::move(parameters), std::move(onClose));
    }
    ui::ResultCallback lastCallback;
};

// A training page on the recording renderer over a real training engine, with the stored
// settings, the clock and whether input is open in the test's hands. The test plays the audio
// callback itself (engine().capture), so no audio server is needed. Sessions are three notes long.
// Settings and data go to a folder of the test's own.
class TrainingViewTest : public testing::Test {
protected:
    static constexpr double kSampleRate_Hz = 44100.0;

    TrainingViewTest() { synth.setOutput(kSampleRate_Hz); }

    ~TrainingViewTest() override { manager.shutdown(); }

    // Builds the engine (once) and shows the training page, which reads the stored settings now.
    void open()
    {
        // Built only once, so a test may call open() again with changed settings and still talk to
        // the same engine. With a core set this engine is built as well, but engine() then returns
        // the core's.
        if (!engine_) {
            engine_ = std::make_unique<TrainingEngine>(synth, kSampleRate_Hz, detection::DetectionConfig{});
        }
        // The lambda reads the fixture's clock at each call, so adding to `now` moves the engine's
        // time without setting the clock again.
        engine().setClock([this] { return now; });
        manager.setContext(&harness.context);
        manager.navigate(ViewId::Training, {});
        // navigate is followed by processPending, after which the page is current; the other tests
        // that change page use the same pair.
        manager.processPending();
        ASSERT_NE(manager.currentPage(), nullptr);
    }

    // Without a core, open() must have run first, since engine_ is null until then.
    TrainingEngine& engine() { return core != nullptr ? core->trainingEngine() : *engine_; }

    dom::Variant var(const std::string& name)
    {
        return harness.context.GetDataModel("training").GetModelHandle().model()->get(name);
    }
    // The fallback differs from an empty string, so an expectation of empty text cannot pass on a
    // value that gives no string. number() does the same with -1, while flag() falls back to
    // false.
    std::string text(const std::string& name) { return var(name).Get<std::string>("<none>"); }
    bool flag(const std::string& name) { return var(name).Get<bool>(false); }
    int number(const std::string& name) { return var(name).Get<int>(-1); }

    void click(const std::string& id)
    {
        dom::Element* element = manager.currentPage()->document()->GetElementById(id);
        // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
        // test goes on with its next line.
        ASSERT_NE(element, nullptr) << id;
        element->Click();
    }

    // Writes straight into the model, without going through a control of the page. An option set
    // like this reaches the stored settings when Start is pressed.
    void setVariable(const std::string& name, const dom::Variant& value)
    {
        harness.context.GetDataModel("training").GetModelHandle().model()->set(name, value);
    }

    // The first sentence of the one no-audio banner text shown; empty when none is.
    std::string shownAudioProblem()
    {
        // Rendered first, so that visibility and page text match the model as it is now.
        harness.context.Render();
        std::string shown;
        for (const char* id : {"no-input-text", "no-stream-text", "server-gone-text", "device-gone-text"}) {
            const dom::Element* element = manager.currentPage()->document()->GetElementById(id);
            if (element != nullptr && element->IsVisible()) {
                const std::string words = harness.pageText("ui/training.rml", id);
                // Keeps the text up to and including its first full stop: in "No input is chosen."
                // the stop is at index 18, so 19 characters stay. Without a full stop find gives
                // npos, npos + 1 wraps to 0 and nothing is added. Appending makes two visible
                // banners give two sentences, which then fail the comparison with one.
                shown += words.substr(0, words.find('.') + 1);
            }
        }
        return shown;
    }

    void tick(std::chrono::milliseconds elapsed = 0ms)
    {
        // Time moves before the page ticks, so the page sees the elapsed time on this very tick.
        // The engine's tick is a separate call, made by listen() and answer().
        now += elapsed;
        manager.tick();
    }

    // The engine announces a target, then listens from the next tick on.
    void listen() { engine().tick(); }

    // C#4, or D4 when that is the target.
    int wrongNote() { return engine().targetNote() == 61 ? 62 : 61; }
    std::string wrongName() { return theory::midiNoteName(wrongNote()); }

    // A note as the detector hands it over.
    static detection::DetectedNote heard(int midi)
    {
        // The frequency is the exact pitch of the note, and cents keeps its default; a test about
        // detuned notes sets cents itself.
        detection::DetectedNote note;
        note.midi = midi;
        note.frequency_Hz = detection::pitchOf_Hz(midi);
        return note;
    }

    // Answers the current target after `elapsed`, then lets the engine deal the next one.
    void answer(std::chrono::milliseconds elapsed)
    {
        // Listening starts before the time is added, so `elapsed` counts towards the response to
        // this target. A judgement without this tick would come before the engine listens.
        listen();
        now += elapsed;
        engine().judge(heard(engine().targetNote()));
        // On the last target of a drill the judgement has already ended it, and this tick finds
        // nothing more to deal.
        engine().tick();
    }

    void accept(const NoteSelection& selection)
    {
        click("choose-notes");
        // The click must have made the view ask for the picker, since the callback called below is
        // the one the navigator kept from it.
        ASSERT_TRUE(navigator.lastCallback);
        ui::Result result;
        result.status = ui::Result::Status::Accepted;
        result.selection = selection;
        navigator.lastCallback(result);
    }

    static NoteSelection aMinor()
    {
        NoteSelection selection;
        selection.scaleIndex = findScale("natural-minor");
        // Follows the choice of scale, because the degrees are filled from it. They are indexed by
        // semitones above the root, here A: index 0 is A and index 3 is C.
        selection.resetDegrees();
        return selection;
    }

    // Only one playable note: the low E string, open.
    static NoteSelection lowE()
    {
        NoteSelection selection;
        // Index 0 is the high E string and index 5 the low one, which the page calls string 6.
        selection.strings = {false, false, false, false, false, true};
        selection.fretTo = 0;
        return selection;
    }

    // First, so it goes last, after everything that may still write into it.
    test::TempDir home{"training-view"};
    // Both variables are set before the members below are built and restored after those are
    // destroyed, so settings and data stay within the test's folder for the whole life of the
    // fixture.
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.path().string()};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", home.path().string()};
    AppSettings stored;
    // The page asks for this through a function, so a change is seen the next time it asks, with
    // no need to reopen it.
    ui::AudioInput input = ui::AudioInput::Open;
    // Handed over when the page is made, so a test sets it before open().
    int notesPerSession = 3;
    audio::LockedSynth synth{audio::SoundFontSynth::load(test::generalMidiSoundFont())};
    // Declared after the synth it is built on, so it is destroyed first.
    std::unique_ptr<TrainingEngine> engine_;
    // Where drills are recorded, when a test opens one.
    std::unique_ptr<history::PracticeHistory> practice;
    // Set by the tests that run the page on the application core and its real stream.
    core::AppCore* core = nullptr;
    // Moves only when a test adds to it, which lets tests place a step one millisecond before or
    // exactly on a limit.
    ui::TrainingView::Clock::time_point now = ui::TrainingView::Clock::time_point() + 1000s;
    test::ViewHarness harness;
    DialogNavigator navigator;
    // Last member, so it is destroyed before the navigator, harness, engine and settings that its
    // views refer to. The fixture's destructor shuts it down even earlier, while all of them still
    // exist.
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id == ViewId::Start) {
                                    return std::make_unique<ui::StartView>(navigator);
                                }
                                if (id == ViewId::Training) {
                                    // Decided when the page is made, so a test that wants the core
                                    // sets it before open().
                                    if (core != nullptr) {
                                        return std::make_unique<ui::TrainingView>(
                                            navigator, ui::trainingParts(*core), [this] { return now; });
                                    }
                                    // Start writes its choices into `stored`, which is how tests
                                    // see what was kept. engine_ is read here as a plain pointer,
                                    // which is why open() builds the engine before it navigates.
                                    return std::make_unique<ui::TrainingView>(
                                        navigator,
                                        ui::TrainingParts{stored, engine_.get(), [this] { return input; },
                                                          practice.get(), notesPerSession},
                                        [this] { return now; });
                                }
                                return nullptr;
                            }};
};

TEST_F(TrainingViewTest, SetupStartsFromTheStoredOptionsAndSelection)
{
    AppSettings& settings = stored;
    settings.trainingMode = TrainingMode::Ear;
    settings.playReferenceNote = false;
    settings.showDegrees = true;
    settings.restrictStrings = true;
    settings.trainingSelection = aMinor();
    // Opened only after the options are set, because the page copies them into its model when it
    // is shown.
    open();

    EXPECT_EQ(text("mode"), "ear");
    EXPECT_FALSE(flag("play_note"));
    EXPECT_TRUE(flag("show_degrees"));
    EXPECT_TRUE(flag("restrict_strings"));
    EXPECT_EQ(text("phase"), "setup");
    EXPECT_EQ(text("selection_title"), "A Natural minor (Aeolian)");
    EXPECT_EQ(text("selection_details"), "All strings \u00B7 Frets 0\u201312");
    EXPECT_EQ(text("selection_range"), text("selection_details"));
    EXPECT_FALSE(flag("is_chromatic"));
    EXPECT_TRUE(flag("has_notes"));
    EXPECT_TRUE(flag("audio_ready"));
    // Zero stands for no target shown yet; dealt targets use 1 and 2.
    EXPECT_EQ(number("flash_phase"), 0);
    EXPECT_EQ(harness.pageText("ui/training.rml", "selection-title"), "A Natural minor (Aeolian)");
    EXPECT_THAT(harness.problems(), testing::IsEmpty());
}

TEST_F(TrainingViewTest, SelectionTitleAndStatusDescribeTheChosenNotes)
{
    open();
    NoteSelection subPattern = aMinor();
    ASSERT_TRUE(subPattern.applyPreset("chord:0:minor"));
    NoteSelection unknownKey = aMinor();
    // A preset key that cannot be read must give the general title rather than a broken one.
    unknownKey.preset = "pent:5:nonsense";
    NoteSelection chord;
    chord.type = SelectionType::Chord;
    chord.preset = "chord:0:minor";
    // Strings 6 to 2 on frets 0 to 5 reach every semitone from E2 (40) to E4 (64). A natural minor
    // has seven notes an octave, so two octaves and the closing E make 2 * 7 + 1 = 15.
    NoteSelection fifteen = aMinor();
    fifteen.strings[0] = false;
    fifteen.fretTo = 5;
    NoteSelection none;
    // With no degree left there is no note on any string, which is the empty case for the status
    // and has_notes.
    none.degrees.fill(false);

    const struct {
        NoteSelection selection;
        std::string title;
        std::string status;
    } cases[] = {
        {aMinor(), "A Natural minor (Aeolian)", ""},
        {subPattern, "A Natural minor (Aeolian) \u00B7 I \u00B7 Am (Minor)", ""},
        {unknownKey, "Custom selection", ""},
        {chord, "Custom selection", ""},
        {lowE(), "Custom selection", "1 note: E2"},
        {fifteen, "A Natural minor (Aeolian)", "15 different notes, E2 to E4"},
        {none, "Custom selection", "No notes selected, choose at least one note"},
    };
    for (const auto& c : cases) {
        accept(c.selection);
        EXPECT_EQ(text("selection_title"), c.title);
        // An empty status in the table means that the row does not check it, not that the page
        // should show nothing.
        if (!c.status.empty()) {
            EXPECT_EQ(text("selection_status"), c.status);
        }
        // The expected value is computed from the selection itself, so the flag is checked for
        // each row, including the ones without a status.
        EXPECT_EQ(flag("has_notes"), !c.selection.notes(theory::standardTuning()).empty());
    }
}

TEST_F(TrainingViewTest, ChoosingNotesHandsThePickerACopyOfTheViewsOwnSelection)
{
    open();
    accept(lowE());
    click("choose-notes");
    // One request comes from accept() and one from the click, so the picker is asked for again
    // even though its first result was taken.
    EXPECT_THAT(navigator.requests, testing::ElementsAre("open 4", "open 4"));
    ASSERT_TRUE(navigator.lastSelection.has_value());
    EXPECT_EQ(*navigator.lastSelection, lowE());
    EXPECT_TRUE(navigator.lastParameters.empty()) << "the selection travels typed, not as a named value";
}

TEST_F(TrainingViewTest, CancelledPickerChangesNothingAndAcceptedOneWaitsForStartToBeSaved)
{
    open();
    const std::string before = text("selection_title");
    click("choose-notes");
    ui::Result cancelled;
    cancelled.status = ui::Result::Status::Cancelled;
    cancelled.selection = lowE();
    // The kept callback is called twice. First comes a cancelled result that does carry a
    // selection, then an accepted one that carries none; neither may change the view's selection.
    navigator.lastCallback(cancelled);
    navigator.lastCallback(ui::Result{ui::Result::Status::Accepted, {}});
    EXPECT_EQ(text("selection_title"), before);
    // The default selection takes all notes on frets 0 to 12 of all strings: E2 (40) to E5 (76),
    // and 76 - 40 + 1 = 37.
    EXPECT_EQ(text("selection_status"), "37 different notes, E2 to E5");

    accept(lowE());
    EXPECT_EQ(text("selection_status"), "1 note: E2");
    // Both fretboards follow at once: the open low E is the only dot left.
    for (const char* id : {"mini-setup", "mini-round"}) {
        // The first child holds one row per string in selection order. Row 5 is the low E, its
        // first cell is the open string, and the class "outside" marks a dot that is not in the
        // selection.
        dom::Element* rows = manager.currentPage()->document()->GetElementById(id)->GetChild(0);
        EXPECT_FALSE(rows->GetChild(5)->GetChild(0)->GetFirstChild()->IsClassSet("outside")) << id;
        EXPECT_TRUE(rows->GetChild(0)->GetChild(0)->GetFirstChild()->IsClassSet("outside")) << id;
    }
    // The accepted selection lives in the view alone until Start is pressed.
    EXPECT_NE(stored.trainingSelection, lowE());
}

TEST_F(TrainingViewTest, StartStoresTheOptionsSavesThemAndRunsTheRound)
{
    open();
    // A mode word that the page does not know falls back to the fretboard mode, both in the engine
    // and in what is saved.
    setVariable("mode", "anything but ear");
    setVariable("play_note", false);
    setVariable("restrict_strings", true);
    accept(lowE());
    click("start");

    EXPECT_TRUE(engine().running());
    EXPECT_EQ(engine().config().mode, TrainingMode::Fretboard);
    EXPECT_FALSE(engine().config().playReferenceNote);
    EXPECT_EQ(stored.trainingMode, TrainingMode::Fretboard);
    EXPECT_EQ(stored.trainingSelection, lowE());
    // Loaded into fresh settings from the file, so this proves what was written to disk and not
    // just what `stored` holds.
    AppSettings saved;
    loadSettings(saved);
    EXPECT_EQ(saved.trainingMode, TrainingMode::Fretboard);
    EXPECT_FALSE(saved.playReferenceNote);
    EXPECT_TRUE(saved.restrictStrings);
    EXPECT_EQ(saved.trainingSelection, lowE());

    EXPECT_EQ(text("phase"), "round");
    EXPECT_TRUE(flag("show_note"));
    EXPECT_FALSE(flag("can_repeat"));
    EXPECT_EQ(text("hint"), "Play this note on the fretboard");
    EXPECT_EQ(text("stats"), "Correct 0 / 0 \u00B7 Streak 0");
    // The count comes from notesPerSession, which is 3 in this fixture.
    EXPECT_EQ(text("round_label"), "Round 1 / 3");
    EXPECT_EQ(text("note_letter"), "E");
    EXPECT_EQ(text("note_accidental"), "");
    EXPECT_EQ(text("note_octave"), "2");
    // The selection's string index 5 is shown as number 6, followed by the string's open note.
    EXPECT_EQ(text("string_label"), "String 6 \u00B7 E");
    EXPECT_EQ(harness.pageText("ui/training.rml", "note-letter"), "E");
}

TEST_F(TrainingViewTest, TheWeakNotesSwitchShowsTheStoredChoiceAndStartSavesTheUsersOne)
{
    for (const bool storedChoice : {true, false}) {
        SCOPED_TRACE(storedChoice);
        stored.practiseWeakNotes = storedChoice;
        // The second pass shows the page again with the opposite stored choice, on the engine of
        // the first pass.
        open();
        EXPECT_EQ(flag("weak_notes"), storedChoice);
        harness.context.Render();
        const dom::PageMirror::Node* box = harness.renderer.page().find("ui/training.rml", "weak-notes");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->checked, storedChoice);
        EXPECT_THAT(harness.renderer.page().textOf(box->parent),
                    testing::StartsWith("Practise weak notes more often"));

        // The user flips it, as the page reports a change; Start keeps and saves it.
        const nlohmann::json change = {{"type", "change"}, {"n", box->uid}, {"checked", !storedChoice}};
        // The page mirror is told of the flip before the context handles the same message, since
        // in a real page the box has already changed when it reports.
        harness.renderer.page().userInput(change);
        ASSERT_TRUE(harness.context.handlePageMessage(change.dump()));
        EXPECT_EQ(stored.practiseWeakNotes, storedChoice) << "kept only on Start";
        click("start");
        ASSERT_TRUE(engine().running());
        EXPECT_EQ(stored.practiseWeakNotes, !storedChoice);
        AppSettings saved;
        loadSettings(saved);
        EXPECT_EQ(saved.practiseWeakNotes, !storedChoice);
        // The drill is ended so that the next pass starts from the setup again.
        engine().stop();
    }
}

// A practice history in a fresh folder in which F2 was missed and found slowly ten times, and
// E2, F#2 and G2 found at once as often.
class TrainingWeakNotesTest : public TrainingViewTest {
protected:
    TrainingWeakNotesTest()
    {
        // `file` is already set here, because members are initialised before the constructor body
        // runs.
        practice = std::make_unique<history::PracticeHistory>(file);
        // The ten rounds cover about 400 seconds, so with a start two hours back all of them lie
        // in the past.
        const auto at = history::WallClock::now() - std::chrono::hours(2);
        const std::int64_t drill = *practice->beginDrill({at, TrainingMode::Fretboard, "", 40, "standard"});
        for (int round = 0; round < 10; ++round) {
            for (const int note : {40, 41, 42, 43}) {
                const bool weak = note == 41;
                const double response_s = weak ? 8.0 : 0.8;
                // Targets are ten seconds apart. In round 2, F2 (41) is shown at 40 * 2 + 10 * 1 =
                // 90 seconds and found 8 seconds later, before F#2 is shown at 100, so no two
                // targets overlap.
                const auto shown = at + std::chrono::seconds(40 * round + 10 * (note - 40));
                const auto found = shown + std::chrono::milliseconds(static_cast<int>(response_s * 1000));
                const std::vector<std::string> wrong =
                    weak ? std::vector<std::string>{"E2"} : std::vector<std::string>{};
                EXPECT_TRUE(
                    practice->recordTarget(drill, {note, -1, shown, found, !weak, wrong, response_s}));
            }
        }
        stored.trainingSelection = firstFrets();
        // Long enough to compare shares: 200 answers over four notes are 50 each when they are
        // dealt evenly.
        notesPerSession = 200;
    }

    // E2 to G2 on the low E string.
    static NoteSelection firstFrets()
    {
        NoteSelection selection = lowE();
        // Frets 0 to 3 of the low E string are the notes 40 to 43, the same four that the history
        // knows.
        selection.fretTo = 3;
        return selection;
    }

    // Answers every target of the drill at once; how often each note was asked.
    std::map<int, int> drill()
    {
        std::map<int, int> asked;
        while (engine().running()) {
            // Counted before answering, because answer() lets the engine deal the next target and
            // targetNote() then names another note.
            ++asked[engine().targetNote()];
            answer(500ms);
        }
        return asked;
    }

    std::filesystem::path file = home / "history.sqlite3";
};

TEST_F(TrainingWeakNotesTest, WithTheSwitchOnTheHistorysWeakNoteComesUpMoreOften)
{
    ASSERT_TRUE(practice->usable()) << practice->lastError();
    // Set before open(), which copies the switch into the page; Start then takes it from there.
    stored.practiseWeakNotes = true;
    open();
    click("start");
    ASSERT_TRUE(engine().running());
    std::map<int, int> asked = drill();
    // Checked before the loop, because asked[note] would add a missing note with a count of 0 and
    // so hide it.
    EXPECT_EQ(asked.size(), 4u) << "only the selection's notes, every one of them";
    for (const int note : {40, 42, 43}) {
        // F2 needs more than two and a half times the count of each other note. If the other three
        // came up 36 times each, F2 would have 92 of the 200 and pass (92 > 90); at 37 each it
        // would have 89 and fail.
        EXPECT_GT(asked[41], 2.5 * asked[note]) << note;
    }
}

TEST_F(TrainingWeakNotesTest, WithTheSwitchOffOrNoUsableHistoryEveryNoteComesUpAlike)
{
    // A plain file used as a folder: no database can be opened below it, so that history exists
    // but is unusable.
    const std::filesystem::path blocker = home / "blocker";
    std::ofstream(blocker) << "a file where a folder should be";
    const struct {
        bool switchOn;
        std::filesystem::path file;
        const char* what;
    } cases[] = {{false, file, "switch off"},
                 {true, {}, "no history"},
                 {true, blocker / "history.sqlite3", "unusable history"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stored.practiseWeakNotes = c.switchOn;
        // The page of the previous pass is already shut down here, so nothing still points to the
        // history that is replaced.
        practice = c.file.empty() ? nullptr : std::make_unique<history::PracticeHistory>(c.file);
        open();
        EXPECT_EQ(flag("weak_notes"), c.switchOn) << "a page made with these parts";
        click("start");
        ASSERT_TRUE(engine().running());
        // Empty weights are how the engine is told to deal all notes alike, whichever of the three
        // reasons applies.
        EXPECT_TRUE(engine().config().noteWeights.empty());
        // Fifty cycles of the four notes: each exactly fifty times.
        std::map<int, int> asked = drill();
        EXPECT_THAT(asked, testing::ElementsAre(testing::Pair(40, 50), testing::Pair(41, 50),
                                                testing::Pair(42, 50), testing::Pair(43, 50)));
        // The page must go, so that the next open() makes a new one with the new history; a page
        // that stayed would keep the old pointer.
        manager.shutdown();
    }
}

// Asked from the start page: the due positions of the stored selection, most overdue first, each on
// the string it was asked on before. Everything was reviewed yesterday, so what is due does not
// depend on the hour the test runs at.
TEST_F(TrainingViewTest, ADueDrillAsksTheSelectionsDuePositionsMostOverdueFirst)
{
    practice = std::make_unique<history::PracticeHistory>(home / "history.sqlite3");
    // Wall-clock time, which hides the fixture's `now` inside this test. answer() still moves the
    // fixture's clock and leaves this one alone.
    const auto now = history::WallClock::now();
    // The drill begins 32 hours ago, before the oldest target below, which was found 31 hours ago.
    const std::int64_t drill = *practice->beginDrill({now - 32h, TrainingMode::Fretboard, "", 5, "standard"});
    const auto record = [&](int note, int string, std::chrono::hours ago, bool firstTry, double response_s) {
        // `ago` is the age of the find; the target counts as shown one second before it. The
        // response time is passed on its own and is not derived from the two.
        const auto found = now - ago;
        EXPECT_TRUE(
            practice->recordTarget(drill, {note, string, found - 1s, found, firstTry, {}, response_s}));
    };
    record(40, -1, 29h, false, 3.0); // E2 on any string
    record(41, 5, 30h, false, 3.0);  // F2, low E
    record(43, 5, 28h, false, 3.0);  // G2, low E
    record(42, 5, 29h, true, 0.5);   // F#2, known: due in two weeks
    record(45, 4, 31h, false, 3.0);  // A2 is not on the selection's frets
    stored.trainingSelection = lowE();
    stored.trainingSelection.fretTo = 3;
    // Turned off to show that a due position brings its own string: the label appears for F2 and
    // G2 although the option is off.
    stored.restrictStrings = false;
    notesPerSession = 20;
    open();
    // The parameter starts the drill by itself, so no click on Start follows.
    manager.navigate(ViewId::Training, {{"due", true}});
    manager.processPending();
    ASSERT_TRUE(engine().running());
    // Only three positions are due within the selection, so the session shrinks from 20 to 3.
    EXPECT_EQ(engine().notesPerSession(), 3);

    std::vector<std::pair<int, std::string>> asked;
    while (engine().running()) {
        // Note and label are read before the answer, while they still describe the same target.
        asked.emplace_back(engine().targetNote(), text("string_label"));
        answer(700ms);
    }
    const std::string lowString =
        "String " + theory::standardTuning().stringLabel(5, theory::Spelling::Sharps);
    // Ordered by age: F2 after 30 hours, E2 after 29 and G2 after 28. E2 was recorded with string
    // -1, so it is asked without a string. A2 is older than all three but lies outside frets 0 to
    // 3 of the low string.
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{41, lowString}, {40, ""}, {43, lowString}}));
    // The three that were asked now have a second review, each still under its own string. F#2 and
    // A2 were not asked, so they do not reach two.
    EXPECT_EQ(test::sqliteRows(home / "history.sqlite3",
                               "SELECT midi_note, string_index, reviews FROM memory WHERE reviews = 2 "
                               "ORDER BY midi_note"),
              (std::vector<std::vector<std::string>>{{"40", "-1", "2"}, {"41", "5", "2"}, {"43", "5", "2"}}));

    // The next drill from the start button is the selection's again.
    click("start");
    ASSERT_TRUE(engine().running());
    // The order of due positions belonged to that one drill; left in place it would keep steering
    // the drills that Start begins.
    EXPECT_TRUE(engine().config().order.empty());
    EXPECT_EQ(engine().notesPerSession(), 20);
}

// A2 due on two strings back to back would be found at once by the first one still ringing.
TEST_F(TrainingViewTest, ADueDrillNeverAsksOneNoteTwiceInARow)
{
    practice = std::make_unique<history::PracticeHistory>(home / "history.sqlite3");
    const auto now = history::WallClock::now();
    const std::int64_t drill = *practice->beginDrill({now - 32h, TrainingMode::Fretboard, "", 5, "standard"});
    const auto missed = [&](int note, int string, std::chrono::hours ago) {
        // All three are misses with the same response time, so their age alone sets how overdue
        // they are.
        EXPECT_TRUE(
            practice->recordTarget(drill, {note, string, now - ago - 1s, now - ago, false, {"C3"}, 3.0}));
    };
    missed(45, 5, 31h); // A2 on the low E, fret 5
    missed(45, 4, 30h); // A2 on the A string, open
    missed(47, 4, 29h); // B2 on the A string
    stored.trainingSelection = lowE();
    stored.trainingSelection.strings = {false, false, false, false, true, true};
    // Fret 5 on the low E gives 40 + 5 = 45, the same A2 as the open A string; B2 is fret 2 on the
    // A string, 45 + 2 = 47.
    stored.trainingSelection.fretTo = 5;
    notesPerSession = 20;
    open();
    manager.navigate(ViewId::Training, {{"due", true}});
    manager.processPending();
    std::vector<std::pair<int, std::string>> asked;
    while (engine().running()) {
        asked.emplace_back(engine().targetNote(), text("string_label"));
        answer(700ms);
    }
    const std::string low = "String " + theory::standardTuning().stringLabel(5, theory::Spelling::Sharps);
    const std::string a = "String " + theory::standardTuning().stringLabel(4, theory::Spelling::Sharps);
    // By age alone A2 (31 hours) would be followed by A2 again (30 hours). B2, at 29 hours, is
    // moved between them, and the second A2 keeps its own string.
    EXPECT_EQ(asked, (std::vector<std::pair<int, std::string>>{{45, low}, {47, a}, {45, a}}));
}

TEST_F(TrainingViewTest, StartDoesNothingWithoutNotesOrWithoutAnOpenStream)
{
    open();
    NoteSelection none;
    none.degrees.fill(false);
    accept(none);
    click("start");
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(text("phase"), "setup");

    accept(lowE());
    input = ui::AudioInput::NoStream;
    // No tick lies between the change of input and this click, so Start has to ask for the state
    // of the input itself and not rely on what the banner last showed.
    click("start");
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(text("phase"), "setup");
    // A refused Start saves nothing, and since the folder is the test's own, no earlier file can
    // be there.
    EXPECT_FALSE(std::filesystem::exists(settingsFilePath()));
}

// Every drill listens to the guitar: without an input the banner says what is missing and why
// before anything starts, and follows the audio as it changes under the page.
TEST_F(TrainingViewTest, WithoutAnInputTheBannerNamesTheCauseAndNoDrillStarts)
{
    open();
    accept(lowE());
    const struct {
        ui::AudioInput input;
        const char* problem;
        const char* words;
    } cases[] = {
        {ui::AudioInput::OutputOnly, "no-input", "No input is chosen."},
        {ui::AudioInput::NoStream, "no-stream", "No audio input is open."},
        {ui::AudioInput::ServerWentAway, "server-gone", "The JACK audio server stopped."},
        {ui::AudioInput::DeviceWentAway, "device-gone", "The audio device went away."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        input = c.input;
        // The page notices a changed input on its tick; the banner and audio_ready follow from
        // that.
        tick(50ms);
        EXPECT_FALSE(flag("audio_ready"));
        EXPECT_EQ(text("audio_problem"), c.problem);
        EXPECT_EQ(shownAudioProblem(), c.words);
        click("start");
        EXPECT_FALSE(engine().running());
    }
    // The same page recovers once the input is back, without being opened again.
    input = ui::AudioInput::Open;
    tick(50ms);
    EXPECT_TRUE(flag("audio_ready"));
    EXPECT_EQ(text("audio_problem"), "");
    click("start");
    EXPECT_TRUE(engine().running());
}

TEST_F(TrainingViewTest, EarModeAsksToListenAndOffersRepeat)
{
    open();
    setVariable("mode", "ear");
    // Switched on to show that the string stays hidden in this mode even when strings are
    // restricted.
    setVariable("restrict_strings", true);
    click("start");
    EXPECT_EQ(engine().config().mode, TrainingMode::Ear);
    EXPECT_FALSE(flag("show_note"));
    EXPECT_TRUE(flag("can_repeat"));
    EXPECT_EQ(text("string_label"), "");
    EXPECT_EQ(text("hint"), "Listen to the note, then play it on the fretboard");
}

TEST_F(TrainingViewTest, SharpTargetsSplitIntoLetterSignAndOctave)
{
    NoteSelection fSharp; // F#2 only: low E string, second fret
    // One string and one fret leave a single possible target, 40 + 2 = 42, so the expected texts
    // do not depend on which note is dealt.
    fSharp.strings = {false, false, false, false, false, true};
    fSharp.fretFrom = 2;
    fSharp.fretTo = 2;
    stored.trainingSelection = fSharp;
    open();
    click("start");
    EXPECT_EQ(text("note_letter"), "F");
    EXPECT_EQ(text("note_accidental"), "\u266F");
    EXPECT_EQ(text("note_octave"), "2");
}

// Drop D and flats: the drill asks the low string's D2, E♭2 and E2 (stored as frets 0 to 2); the
// target, the string and a wrong note heard are spelled with flats, the status names the notes.
TEST_F(TrainingViewTest, ADrillInDropDWithFlatsAsksAndSpellsTheTuningsNotes)
{
    NoteSelection low; // the low string, open to fret 2
    low.strings = {false, false, false, false, false, true};
    low.fretTo = 2;
    stored.trainingSelection = low;
    stored.restrictStrings = true;
    // In drop D the low string starts at 38 instead of 40, so the same frets 0 to 2 give 38, 39
    // and 40.
    stored.fretboard.tuning = *parseTuning("drop-d");
    stored.fretboard.accidentals = Accidentals::Flats;
    open();
    EXPECT_EQ(text("selection_status"), "3 different notes, D2 to E2");
    EXPECT_EQ(text("selection_details"), "String 6 · D · Frets 0–2");
    click("start");
    for (int round = 0; round < 3; ++round) {
        const int target = engine().targetNote();
        EXPECT_TRUE(target >= 38 && target <= 40) << target;
        // The three parts are joined and compared with the full flat spelling, so the check holds
        // whatever order the targets come in.
        EXPECT_EQ(text("note_letter") + text("note_accidental") + text("note_octave"),
                  noteName(target, Spelling::Flats));
        EXPECT_EQ(text("string_label"), "String 6 · D");
        listen();
        // The wrong note is E♭2 (39), or E2 (40) when E♭2 is the target, so it always differs from
        // the target.
        engine().judge(heard(target == 39 ? 40 : 39));
        EXPECT_EQ(text("feedback_text"), target == 39 ? "Heard E2" : "Heard E♭2");
        engine().judge(heard(target));
        engine().tick();
    }

    // Back in standard tuning with sharps, the same frets are E2 to F♯2 again.
    stored.fretboard = {};
    open();
    EXPECT_EQ(text("selection_status"), "3 different notes, E2 to F♯2");
}

TEST_F(TrainingViewTest, DegreePromptsShowTheDegreeOnlyForScalesAndChordsInFretboardMode)
{
    NoteSelection minorThird = aMinor(); // only C, the third degree of A minor
    minorThird.degrees.fill(false);
    // Three semitones above A is C. As the only degree left, it makes every target the third
    // degree.
    minorThird.degrees[3] = true;
    minorThird.preset = "custom";
    NoteSelection chordThird; // E minor triad, only its minor third G
    chordThird.type = SelectionType::Chord;
    chordThird.chordIndex = findChord("minor");
    // Roots count semitones from C, so 4 is E, and its minor third G is degree 3.
    chordThird.root = 4;
    chordThird.degrees.fill(false);
    chordThird.degrees[3] = true;
    chordThird.preset = "custom";
    NoteSelection chromatic = lowE();

    const struct {
        NoteSelection selection;
        std::string letter;
        std::string hint;
    } cases[] = {
        {minorThird, "III", "Play this degree of A Natural minor (Aeolian) on the fretboard"},
        {chordThird, "\u266D3", "Play this degree of E Minor on the fretboard"},
        {chromatic, "E", "Play this note on the fretboard"},
    };
    open();
    setVariable("show_degrees", true);
    for (const auto& c : cases) {
        accept(c.selection);
        click("start");
        EXPECT_EQ(text("note_letter"), c.letter);
        EXPECT_EQ(text("hint"), c.hint);
        // The letter "E" marks the chromatic row, which shows a real note with its octave; the two
        // degree rows must leave both fields empty.
        if (c.letter != "E") {
            EXPECT_EQ(text("note_accidental"), "");
            EXPECT_EQ(text("note_octave"), "");
        }
        // The results of a stopped drill are not the setup, so the page is shown anew before the
        // next row chooses its notes. The degree option was stored by Start and is read back at
        // that point.
        engine().stop();
        manager.navigate(ViewId::Training, {});
        manager.processPending();
    }
}

TEST_F(TrainingViewTest, JudgementsShowFeedbackThatExpiresAfterOneAndAHalfSeconds)
{
    stored.trainingSelection = aMinor();
    open();
    click("start");
    // The flash phase is 1 for the first target, 2 for the next and then 1 again, so it changes
    // with each target even when the note stays the same.
    EXPECT_EQ(number("flash_phase"), 1);
    listen();
    engine().judge(heard(wrongNote()));
    EXPECT_EQ(text("feedback_kind"), "incorrect");
    EXPECT_EQ(text("feedback_text"), "Heard " + wrongName());
    EXPECT_EQ(text("feedback_detail"), "try again");
    EXPECT_EQ(text("stats"), "Correct 0 / 0 \u00B7 Streak 0");

    tick(1000ms);
    engine().judge(heard(engine().targetNote()));
    EXPECT_EQ(text("feedback_kind"), "correct");
    EXPECT_EQ(text("feedback_text"), "Correct");
    EXPECT_EQ(text("feedback_detail"), "");
    // The target now counts as answered, but not as correct, because a wrong note came first; the
    // streak stays at 0 for the same reason.
    EXPECT_EQ(text("stats"), "Correct 0 / 1 \u00B7 Streak 0");
    EXPECT_EQ(text("round_label"), "Round 2 / 3");
    EXPECT_TRUE(harness.pageHasClass("ui/training.rml", "target", "correct"));

    engine().tick(); // deals the next target
    EXPECT_EQ(number("flash_phase"), 2);
    // The time runs from the correct judgement, not from the wrong one a second earlier: 1499 ms
    // keeps the feedback and one more millisecond, 1500 in all, removes it.
    tick(1499ms);
    EXPECT_EQ(text("feedback_kind"), "correct");
    tick(1ms);
    EXPECT_EQ(text("feedback_kind"), "");
    EXPECT_EQ(text("feedback_text"), "");

    answer(100ms);
    EXPECT_EQ(number("flash_phase"), 1);
    EXPECT_EQ(text("stats"), "Correct 1 / 2 \u00B7 Streak 1");
}

// Every step marks exactly the variables whose values it changed, so the page's next batch holds
// only those: a wrong note, a found one, the next target, and a pluck the fast detector found on
// its block with the next target shown on the same pass.
class TrainingMarksTest : public TrainingViewTest {
protected:
    dom::DataModel& model() { return *harness.context.GetDataModel("training").GetModelHandle().model(); }

    std::map<std::string, dom::Variant> values()
    {
        std::map<std::string, dom::Variant> all;
        for (const std::string& name : model().variableNames()) {
            all[name] = model().get(name);
        }
        return all;
    }

    // The variables a step changed; each test expects them marked, and no other.
    std::set<std::string> changedBy(const std::function<void()>& step)
    {
        // Update clears the marks left by earlier steps, so those seen below come from this step.
        harness.context.Update();
        const std::map<std::string, dom::Variant> before = values();
        step();
        std::set<std::string> changed;
        std::set<std::string> marked;
        for (const auto& [name, value] : values()) {
            if (value != before.at(name)) {
                changed.insert(name);
            }
            if (model().isDirty(name)) {
                marked.insert(name);
            }
        }
        // The sets must be equal in both directions. A changed variable without a mark would leave
        // the page showing an old value, and a mark without a change would send a value the page
        // already has.
        EXPECT_EQ(marked, changed);
        return changed;
    }

    using Names = std::set<std::string>;
};

TEST_F(TrainingMarksTest, AJudgementMarksOnlyWhatItChanged)
{
    stored.trainingSelection = aMinor();
    // With restricted strings the label under the target is in use, so a new target may change it
    // too.
    stored.restrictStrings = true;
    open();
    click("start");
    listen();
    const Names feedback = {"feedback_kind", "feedback_text", "feedback_detail", "why_not_taken"};
    EXPECT_EQ(changedBy([&] { engine().judge(heard(wrongNote())); }), feedback);
    // A found note changes all four feedback variables as well, because the wrong note before it
    // had filled them: "try again" and the line under the target are both emptied.
    Names found = feedback;
    found.insert({"stats", "round_label"});
    EXPECT_EQ(changedBy([&] { engine().judge(heard(engine().targetNote())); }), found);
    const Names next = changedBy([&] { engine().tick(); });
    // Only the flash is certain to change. The next target may share its letter, sign, octave or
    // string with the last one, so the others are checked as a permitted set.
    EXPECT_TRUE(next.count("flash_phase"));
    for (const std::string& name : next) {
        EXPECT_TRUE(Names({"note_letter", "note_accidental", "note_octave", "string_label", "flash_phase"})
                        .count(name))
            << name;
    }
    EXPECT_EQ(changedBy([&] { engine().tick(); }), Names{}) << "a tick that decides nothing";

    answer(1s);
    // With the feedback of the second target expired, feedback_kind is empty before the last
    // judgement and must still be empty after it, so it does not count as changed.
    tick(1500ms); // its feedback gone
    const Names last = changedBy([&] { engine().judge(heard(engine().targetNote())); });
    EXPECT_TRUE(last.count("phase") && last.count("result_title"));
    EXPECT_FALSE(last.count("feedback_kind")) << "the results replace the last one's feedback at once";
}

TEST_F(TrainingMarksTest, APluckFoundOnItsBlockMarksOnlyWhatItChanged)
{
    stored.trainingSelection = lowE();
    stored.noteDetection = detection::DetectorKind::Fast;
    open();
    click("start");
    listen();
    test::RenderedGuitar guitar(kSampleRate_Hz);
    const std::vector<float> pluck = guitar.note(40, 1.0, 0.05);
    const Names changed = changedBy([&] {
        // Feeds whole blocks of 512 samples and stops at the block on which the note is found; a
        // shorter rest at the end is left out. hearBlocks runs after every block, so the find and
        // the next target both fall within this one step.
        for (std::size_t at = 0; at + 512 <= pluck.size() && engine().answered() == 0; at += 512) {
            engine().capture(pluck.data() + at, 512);
            engine().hearBlocks();
        }
    });
    ASSERT_EQ(engine().answered(), 1);
    // The same E2 again: the target's texts stay, its flash starts anew.
    EXPECT_EQ(changed, (Names{"feedback_kind", "feedback_text", "stats", "round_label", "flash_phase"}));
}

TEST_F(TrainingViewTest, FinishedDrillShowsItsResults)
{
    stored.trainingSelection = aMinor();
    open();
    click("start");
    // Three targets: one found after a wrong note, two first try; 125.4 s of active time.
    listen();
    engine().judge(heard(wrongNote()));
    answer(20000ms);
    answer(5400ms);
    // The last target is answered by hand, without the tick at the end of answer(), which shows
    // that the judgement alone brings up the results.
    now += 100000ms;
    listen();
    engine().judge(heard(engine().targetNote()));

    EXPECT_EQ(text("phase"), "done");
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(text("feedback_kind"), "");
    EXPECT_EQ(text("result_title"), "2/3 notes found");
    EXPECT_EQ(text("result_accuracy"), "67%");
    // The drill took 20 + 5.4 + 100 = 125.4 seconds: 41.8 on average over three targets, and 2:05
    // in minutes. Two of three at the first try is 67%, which is rated fair.
    EXPECT_EQ(text("result_kind"), "fair");
    EXPECT_EQ(text("result_first_try"), "2 of 3 first try");
    EXPECT_EQ(text("result_average"), "41.8 s");
    EXPECT_EQ(text("result_total"), "2:05");
    EXPECT_TRUE(harness.pageHasClass("ui/training.rml", "results", "fair"));
    EXPECT_EQ(harness.pageText("ui/training.rml", "result-accuracy"), "67%");
}

std::vector<std::vector<std::string>> historyRows(const std::filesystem::path& file, const char* sql)
{
    return test::sqliteRows(file, sql);
}

TEST_F(TrainingViewTest, ADrillRecordsItselfAndEachFoundNoteInThePracticeHistory)
{
    practice = std::make_unique<history::PracticeHistory>(home / "history.sqlite3");
    stored.trainingSelection = aMinor();
    // expect() below reads the string from its label, which is empty unless strings are
    // restricted.
    stored.restrictStrings = true;
    open();
    click("start");
    std::vector<std::vector<std::string>> expected;
    // Shown to found is the engine's clock too, here the test's.
    const auto expect = [&](const std::string& wrong, const char* firstTry, const char* response_s,
                            const char* shownToFound_ms) {
        // "String 3 · G": the string's number, one more than its index.
        const std::string string = std::to_string(text("string_label").at(7) - '1');
        expected.push_back(
            {std::to_string(engine().targetNote()), string, firstTry, wrong, response_s, shownToFound_ms});
    };
    listen();
    const std::string wrong = wrongName();
    engine().judge(heard(wrongNote()));
    // Called before answer(), because it reads the target and its label, which the next deal
    // replaces.
    expect(wrong, "0", "20.0", "20000");
    answer(20000ms);
    expect("", "1", "5.5", "5500");
    answer(5500ms);
    // Read while the drill still runs, with two of three targets found.
    EXPECT_EQ(historyRows(practice->file(), "SELECT count(*) FROM targets"),
              (std::vector<std::vector<std::string>>{{"2"}}))
        << "each found note is written at once";
    expect("", "1", "100.0", "100000");
    now += 100000ms;
    listen();
    engine().judge(heard(engine().targetNote()));
    ASSERT_EQ(text("phase"), "done");

    EXPECT_EQ(historyRows(practice->file(),
                          "SELECT midi_note, string_index, first_try, wrong_names, "
                          "printf('%.1f', response_s), found_at_ms - shown_at_ms FROM targets ORDER BY id"),
              expected);
    const auto drill = historyRows(practice->file(), "SELECT mode, selection, notes_per_session, detector, "
                                                     "first_try_correct, answered, session_s FROM drills");
    // Two of the three were found at the first try, and the session lasted 20 + 5.5 + 100 = 125.5
    // seconds.
    EXPECT_EQ(drill, (std::vector<std::vector<std::string>>{{"fretboard", settings::selectionText(aMinor()),
                                                             "3", "standard", "2", "3", "125.5"}}));
}

// One name, asked on the low strings in turn: each place its own round on its own string, and its
// own found note in the history, under the mode's own word.
TEST_F(TrainingViewTest, EveryPlaceAsksItsNoteOnEachStringInTurnAndRecordsEachPlace)
{
    practice = std::make_unique<history::PracticeHistory>(home / "history.sqlite3");
    NoteSelection onlyA; // A2 on strings 6 and 5, A3 on string 4
    onlyA.degrees.fill(false);
    onlyA.degrees[0] = true;
    onlyA.strings = {false, false, false, true, true, true};
    // Up to fret 7 each of the three strings has exactly one A: fret 5 on string 6 (45), open on
    // string 5 (45) and fret 7 on string 4 (50 + 7 = 57). That makes three rounds with a known
    // order.
    onlyA.fretTo = 7;
    stored.trainingSelection = onlyA;
    stored.playReferenceNote = false;
    open();
    setVariable("mode", "every-place");
    click("start");
    EXPECT_EQ(engine().config().mode, TrainingMode::EveryPlace);
    EXPECT_EQ(stored.trainingMode, TrainingMode::EveryPlace);
    EXPECT_EQ(text("hint"), "Play this note on every string, one string at a time");
    EXPECT_TRUE(flag("show_note"));
    EXPECT_FALSE(flag("can_repeat"));
    std::vector<std::string> asked;
    while (text("phase") == "round") {
        // All texts are read before the answer, while they belong to the target being asked.
        asked.push_back(text("round_label") + ": " + text("note_letter") + text("note_octave") + " on " +
                        text("string_label"));
        answer(1500ms);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Round 1 / 3: A2 on String 6 \u00B7 E",
                                               "Round 2 / 3: A2 on String 5 \u00B7 A",
                                               "Round 3 / 3: A3 on String 4 \u00B7 D"}));
    EXPECT_EQ(text("result_title"), "3/3 notes found");
    EXPECT_EQ(historyRows(practice->file(), "SELECT d.mode, t.midi_note, t.string_index FROM targets AS t "
                                            "JOIN drills AS d ON d.id = t.drill_id ORDER BY t.id"),
              (std::vector<std::vector<std::string>>{
                  {"every-place", "45", "5"}, {"every-place", "45", "4"}, {"every-place", "57", "3"}}));
    // Three entries although two of them are the same A2: the string is part of what is
    // remembered.
    EXPECT_EQ(historyRows(practice->file(), "SELECT count(*) FROM memory WHERE mode = 'every-place'"),
              (std::vector<std::vector<std::string>>{{"3"}}));
}

// The degree is heard, never shown; once found, the feedback names it in the key.
TEST_F(TrainingViewTest, ScaleDegreesByEarNameTheDegreeOnlyOnceFound)
{
    // Keyed by the semitones above A; the gaps in the keys are the notes that the scale leaves
    // out.
    const std::map<int, std::string> degreesOfAMinor = {
        {0, "I \u00B7 A"}, {2, "II \u00B7 B"}, {3, "III \u00B7 C"}, {5, "IV \u00B7 D"},
        {7, "V \u00B7 E"}, {8, "VI \u00B7 F"}, {10, "VII \u00B7 G"}};
    stored.trainingSelection = aMinor();
    stored.restrictStrings = true;
    stored.showDegrees = true;
    stored.trainingMode = TrainingMode::DegreesByEar;
    open();
    EXPECT_EQ(text("mode"), "degrees-by-ear");
    click("start");
    EXPECT_EQ(engine().config().mode, TrainingMode::DegreesByEar);
    EXPECT_FALSE(flag("show_note"));
    EXPECT_TRUE(flag("can_repeat"));
    EXPECT_EQ(text("string_label"), "");
    EXPECT_EQ(text("hint"), "Listen to the key, then play the degree that follows");
    for (int round = 0; round < 3; ++round) {
        // The key is played before the degree. Time moves in steps of 50 ms until the engine is
        // done with it, because a note judged earlier would not answer the target.
        while (engine().settingKey()) {
            now += 50ms;
            engine().tick();
        }
        // A has pitch class 9, so subtracting 9 leaves the distance to the root: C4 is 60, 60 - 9
        // = 51, and 51 modulo 12 is 3, the third degree. Taken before the judgement, after which
        // the target may change.
        const int interval = theory::pitchClass(engine().targetNote() - 9);
        listen();
        engine().judge(heard(engine().targetNote()));
        // The last one's feedback gives way to the results at once.
        if (round < 2) {
            EXPECT_EQ(text("feedback_text"), "Correct");
            EXPECT_EQ(text("feedback_detail"), degreesOfAMinor.at(interval));
        }
        engine().tick();
    }
    EXPECT_EQ(text("phase"), "done");
    EXPECT_EQ(text("result_title"), "3/3 notes found");
}

TEST_F(TrainingViewTest, AHistoryThatCannotBeWrittenDoesNotStopTheDrill)
{
    // The folder in between does not exist, so the history cannot open its file; the assertion
    // below makes sure of that before the drill begins.
    practice = std::make_unique<history::PracticeHistory>(home / "missing" / "history.sqlite3");
    ASSERT_FALSE(practice->usable());
    stored.trainingSelection = aMinor();
    open();
    click("start");
    for (int i = 0; i < 3; ++i) {
        answer(1000ms);
    }
    EXPECT_EQ(text("phase"), "done");
    EXPECT_EQ(text("result_title"), "3/3 notes found");
}

TEST_F(TrainingViewTest, ResultKindFollowsTheFirstTryShare)
{
    open();
    click("start");
    const struct {
        int firstTry;
        int answered;
        std::string title;
        std::string accuracy;
        std::string kind;
    } cases[] = {
        {15, 20, "15/20 notes found", "75%", "fair"}, {4, 5, "4/5 notes found", "80%", "good"},
        {1, 2, "1/2 notes found", "50%", "fair"},     {1, 3, "1/3 notes found", "33%", "poor"},
        {0, 0, "0/0 notes found", "0%", "poor"},
    };
    for (const auto& c : cases) {
        DrillStep step;
        step.score.firstTryCorrect = c.firstTry;
        step.score.answered = c.answered;
        step.finished = DrillStep::Finish{};
        // The step is handed straight to the listener that the page set on the engine, so the
        // result texts follow from this score alone and no 20 notes need to be played.
        engine().stepped(step);
        EXPECT_EQ(text("result_title"), c.title);
        EXPECT_EQ(text("result_accuracy"), c.accuracy);
        EXPECT_EQ(text("result_kind"), c.kind);
        EXPECT_EQ(text("result_first_try"),
                  std::to_string(c.firstTry) + " of " + std::to_string(c.answered) + " first try");
    }
}

TEST_F(TrainingViewTest, PauseMirrorsTheEngineAndRepeatOnlyWorksWhileListening)
{
    ASSERT_TRUE(synth.present()) << "the reference notes need a SoundFont";
    open();
    click("repeat"); // not shown and no drill: nothing
    EXPECT_FALSE(engine().referenceSounding());

    setVariable("mode", "fretboard");
    setVariable("play_note", false);
    click("start");
    listen();
    click("repeat");
    // With the note shown and the reference turned off there is nothing to repeat, even while the
    // engine listens.
    EXPECT_FALSE(engine().referenceSounding());
    engine().stop();

    setVariable("mode", "ear");
    click("start");
    listen();
    // Silences the note played for the target, so that a reference heard later can only come from
    // Repeat.
    engine().stopReference();
    click("pause");
    EXPECT_TRUE(flag("paused"));
    EXPECT_TRUE(engine().paused());
    click("repeat");
    // A paused drill does not listen, so Repeat stays silent until it is resumed.
    EXPECT_FALSE(engine().referenceSounding());
    click("resume");
    EXPECT_FALSE(flag("paused"));
    click("repeat");
    EXPECT_TRUE(engine().referenceSounding());
}

// What a foot pedal or the keyboard sends, as the page reports it: a key on the focused element.
TEST_F(TrainingViewTest, KeysPauseRepeatAndLeaveADrillButNotFromATextField)
{
    ASSERT_TRUE(synth.present()) << "the reference notes need a SoundFont";
    open();
    dom::ElementDocument* document = manager.currentPage()->document();
    const auto key = [&](const std::string& on, const char* name, const char* code,
                         nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json message = {
            {"type", "keydown"}, {"n", document->GetElementById(on)->uid()}, {"key", name}, {"code", code}};
        // Adds or replaces fields such as "repeat" and "ctrl", which mark a held key or a
        // modifier.
        message.update(extra);
        // Rendered before sending, so that the page knows the element whose uid the message names,
        // including the fields that are added to the page later on.
        harness.context.Render();
        ASSERT_TRUE(harness.context.handlePageMessage(message.dump())) << message.dump();
    };
    const auto space = [&](const std::string& on, nlohmann::json extra = nlohmann::json::object()) {
        key(on, " ", "Space", extra);
    };

    space("start");
    key("start", "Escape", "Escape");
    EXPECT_FALSE(engine().running()) << "outside a drill the keys are the page's";
    EXPECT_TRUE(navigator.requests.empty());

    setVariable("mode", "ear");
    click("start");
    listen();
    engine().stopReference();
    space("back");
    EXPECT_TRUE(flag("paused")) << "Space pauses whatever has the focus";
    EXPECT_TRUE(engine().paused());
    // While paused, a second press would resume. A repeated keydown from a held key must not, or
    // the drill would flicker between the two states.
    space("back", {{"repeat", true}});
    EXPECT_TRUE(engine().paused()) << "a held pedal repeats nothing";
    space("pause", {{"ctrl", true}});
    EXPECT_TRUE(engine().paused()) << "with Ctrl it is no drill key";
    space("pause");
    EXPECT_FALSE(flag("paused"));
    key("hint", "r", "KeyR");
    EXPECT_TRUE(engine().referenceSounding());

    // A text field or select box keeps its keys.
    engine().stopReference();
    // The drill page is given typed-into controls for this test; the checkbox comes along as the
    // contrast, an input that takes no text.
    document->GetElementById("key-hint")
        ->SetInnerRML(
            "<input id='field' type='text'/><select id='box'></select><input id='tick' type='checkbox'/>");
    for (const char* typedInto : {"field", "box"}) {
        space(typedInto);
        key(typedInto, "r", "KeyR");
        key(typedInto, "Escape", "Escape");
        // The drill is running and silent here, so a key that slipped through would show as a
        // pause, a sounding reference or a request to go back.
        EXPECT_FALSE(engine().paused()) << typedInto;
        EXPECT_FALSE(engine().referenceSounding()) << typedInto;
    }
    EXPECT_TRUE(navigator.requests.empty());
    space("tick");
    EXPECT_TRUE(engine().paused()) << "a checkbox is pressed, not typed into";

    key("tick", "Escape", "Escape");
    EXPECT_EQ(navigator.requests, std::vector<std::string>{"back"});
}

// The keys that ran the drill start the next one: the results leave the focus on Start again.
TEST_F(TrainingViewTest, TheResultsFocusStartAgain)
{
    open();
    click("start");
    dom::ElementDocument* document = manager.currentPage()->document();
    harness.context.Render();
    // The focus is first put on Pause, as a player using the keyboard would leave it, so finding
    // it on Start afterwards proves that the page moved it.
    const nlohmann::json onPause = {{"type", "focus"}, {"n", document->GetElementById("pause")->uid()}};
    ASSERT_TRUE(harness.context.handlePageMessage(onPause.dump()));
    for (int round = 0; round < notesPerSession; ++round) {
        answer(1s);
    }
    ASSERT_EQ(text("phase"), "done");
    harness.context.Render();
    const dom::Element* again = document->GetElementById("start");
    EXPECT_EQ(harness.context.GetFocusElement(), again);
    // Context and rendered page each keep a focus, and keys are reported for the page's one, so
    // both must point to Start.
    EXPECT_EQ(harness.renderer.page().focus(), again->uid());
}

TEST_F(TrainingViewTest, LeavingStopsTheDrillAndComingBackShowsTheSetup)
{
    open();
    click("start");
    listen();
    engine().judge(heard(wrongNote()));
    // The feedback must be showing before the page is left; otherwise the empty texts at the end
    // would prove nothing.
    ASSERT_EQ(text("feedback_kind"), "incorrect");

    manager.navigate(ViewId::Start, {});
    manager.processPending();
    EXPECT_FALSE(engine().running());

    manager.navigate(ViewId::Training, {});
    manager.processPending();
    EXPECT_EQ(text("phase"), "setup");
    EXPECT_EQ(text("feedback_kind"), "");
    EXPECT_EQ(text("feedback_text"), "");
    EXPECT_EQ(text("feedback_detail"), "");
}

TEST_F(TrainingViewTest, AudioSettingsAndBackGoThroughTheNavigator)
{
    open();
    click("no-signal-settings");
    click("back");
    EXPECT_THAT(navigator.requests, testing::ElementsAre("navigate 2", "back"));
}

TEST_F(TrainingViewTest, ShutdownRemovesTheEngineListeners)
{
    open();
    manager.shutdown();
    // The engine outlives the page here, so a listener left behind would be called on a view that
    // no longer exists.
    EXPECT_FALSE(engine().stepped);
}

// The level meter and the no-signal warning; the test alone writes the engine's peak history.
class TrainingSignalTest : public TrainingViewTest {
protected:
    void startSilent()
    {
        open();
        click("start");
        ASSERT_TRUE(engine().running());
        // A tick without elapsed time lets the page take in the started drill, and Update then
        // clears the marks. Tests begin with no dirty variable and with the silence counted from
        // this moment.
        tick();
        harness.context.Update();
    }

    // One block of input whose largest sample is `peak`.
    void hear(float peak)
    {
        std::vector<float> block(TrainingEngine::kPeakBlockSize, 0.0f);
        // One sample in the middle carries the peak and the rest are zero, so the block's level is
        // exactly `peak`.
        block[block.size() / 2] = peak;
        engine().capture(block.data(), static_cast<std::int32_t>(block.size()));
    }

    bool dirty(const std::string& name)
    {
        return harness.context.GetDataModel("training").GetModelHandle().IsVariableDirty(name);
    }
};

TEST_F(TrainingSignalTest, MeterShowsTheLoudestOfTheLastSixBlocksOnEightSegments)
{
    startSilent();
    const struct {
        float peak;
        // The levels agree with eight times the square root of the peak, rounded and capped at 8:
        // 0.25 gives 4, 0.00390625 gives 0.5 and so 1, and 0.0039 gives just under 0.5 and so 0.
        int level;
    } cases[] = {{1.0f, 8}, {1.5f, 8}, {0.25f, 4}, {0.00390625f, 1}, {0.0039f, 0}, {0.0f, 0}};
    for (const auto& c : cases) {
        // Six blocks push out everything the previous row left behind, so each row is measured
        // alone.
        for (int block = 0; block < 6; ++block) {
            hear(c.peak);
        }
        tick(50ms);
        EXPECT_EQ(number("meter_level"), c.level) << c.peak;
    }
    hear(1.0f);
    // Five silent blocks still leave the loud one as the oldest of six. The sixth, after the
    // check, pushes it out and the meter drops to 0.
    for (int block = 0; block < 5; ++block) {
        hear(0.0f);
    }
    tick(50ms);
    EXPECT_EQ(number("meter_level"), 8);
    hear(0.0f);
    tick(50ms);
    EXPECT_EQ(number("meter_level"), 0);
}

// A full-scale block lights the clip mark and the warning for two seconds; a loud pluck short of
// it does not.
TEST_F(TrainingSignalTest, AClippedInputLightsTheClipMarkAndTheWarningForTwoSeconds)
{
    startSilent();
    const std::string page = "ui/training.rml";
    EXPECT_FALSE(harness.pageHasClass(page, "clip-mark", "on"));
    hear(0.98f);
    tick(50ms);
    EXPECT_FALSE(flag("clipping"));

    hear(1.0f);
    tick(50ms);
    EXPECT_TRUE(harness.pageHasClass(page, "clip-mark", "on"));
    EXPECT_EQ(harness.pageText(page, "clip-warning"), "Input clips: lower the gain");
    // Silence replaces the loud block in the recent peaks, so from here on the mark stays lit by
    // its time alone.
    for (int i = 0; i < 20; ++i) {
        hear(0.0f);
    }
    // 1900 + 100 ms make up the two seconds, counted from the tick that noticed the clipping.
    tick(1900ms);
    EXPECT_TRUE(flag("clipping"));
    tick(100ms);
    EXPECT_FALSE(flag("clipping"));
    EXPECT_FALSE(harness.pageHasClass(page, "clip-mark", "on"));
}

// A stream that died (its server killed mid-drill) leaves its last peaks in the history.
TEST_F(TrainingSignalTest, MeterShowsNoLevelWithoutAnOpenStreamOnTheSetupPageAndInADrill)
{
    open();
    for (const bool inDrill : {false, true}) {
        SCOPED_TRACE(inDrill ? "in a drill" : "on the setup page");
        // The first pass ends without a stream, and Start refuses to begin a drill in that state.
        input = ui::AudioInput::Open;
        if (inDrill) {
            click("start");
            ASSERT_TRUE(engine().running());
        }
        hear(1.0f);
        tick(50ms);
        EXPECT_EQ(number("meter_level"), 8);
        input = ui::AudioInput::NoStream;
        // No block arrives between the two ticks, so the loud peak is still the latest one; only
        // the state of the input can bring the meter to 0.
        tick(50ms);
        EXPECT_EQ(number("meter_level"), 0);
    }
}

TEST_F(TrainingSignalTest, UnchangedTicksMarkNothingDirty)
{
    startSilent();
    hear(0.25f);
    tick(50ms);
    EXPECT_TRUE(dirty("meter_level"));
    // Clears the mark of the first tick. The second tick finds the same level and must not mark it
    // again.
    harness.context.Update();
    tick(50ms);
    EXPECT_FALSE(dirty("meter_level"));
    EXPECT_FALSE(dirty("no_signal"));
    EXPECT_FALSE(dirty("phase"));
}

TEST_F(TrainingSignalTest, WarnsAfterTenSilentSecondsOfARunningDrill)
{
    startSilent();
    EXPECT_TRUE(flag("audio_ready"));
    // Ten seconds are reached exactly with the following tick: 9999 + 1 = 10000 ms.
    tick(9999ms);
    EXPECT_FALSE(flag("no_signal"));
    tick(1ms);
    EXPECT_TRUE(flag("no_signal"));
    EXPECT_TRUE(harness.pageText("ui/training.rml", "no-signal").find("No sound") != std::string::npos);

    // Quiet noise does not count as a signal; a played string clears the warning for good.
    hear(0.003f);
    tick(50ms);
    EXPECT_TRUE(flag("no_signal"));
    hear(0.01f);
    tick(50ms);
    EXPECT_FALSE(flag("no_signal"));
    // The played string is pushed out of the recent blocks, so a full minute of silence follows
    // and the warning must still not return in this drill.
    for (int block = 0; block < 6; ++block) {
        hear(0.0f);
    }
    tick(60000ms);
    EXPECT_FALSE(flag("no_signal"));
}

TEST_F(TrainingSignalTest, PauseRestartsTheNoSignalWait)
{
    startSilent();
    tick(5000ms);
    click("pause");
    tick(30000ms);
    EXPECT_FALSE(flag("no_signal"));
    click("resume");
    tick(9000ms);
    // The wait begins anew at Resume. If the 5 seconds before the pause counted, 5 + 9 = 14 would
    // already have set off the warning; instead it comes after 9 + 1 = 10.
    EXPECT_FALSE(flag("no_signal"));
    tick(1000ms);
    EXPECT_TRUE(flag("no_signal"));

    // A warning shown before a pause stays through it.
    click("pause");
    tick(50ms);
    EXPECT_TRUE(flag("no_signal"));
}

TEST_F(TrainingSignalTest, NoWarningOutsideARunningDrill)
{
    open();
    tick(60000ms);
    EXPECT_FALSE(flag("no_signal"));
}

// The page on the application core, whose stream runs on a private JACK server: what the page
// knows of audio comes from the stream itself.
class TrainingViewOnAStreamTest : public TrainingViewTest {
protected:
    static void SetUpTestSuite()
    {
        // Done before the server starts and before any test opens audio. One server then serves
        // all tests of this fixture, so a test that stops it has to start it again.
        test::isolateFromJack();
        server = std::make_unique<test::JackServer>();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // running server and an open stream.
        ASSERT_TRUE(server->running()) << server->log();
        // The SoundFont search finds only TimGM6mb, standing in for the system's.
        AppCore::Places places;
        places.programFolder = home.path();
        places.soundFont = {home.path(), home.path(), home.path(), test::generalMidiSoundFont()};
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the core is built on the next line.
        std::ofstream(places.programFolder / "detection.ini") << "[Session]\nNotesPerSession = 3\n";
        appCore = std::make_unique<AppCore>(places);
        ASSERT_TRUE(appCore->audioEngine().isStreamOpen()) << appCore->audioEngine().lastError;
        core = appCore.get();
    }

    // The page lets go of the core's engine before the core goes.
    void TearDown() override { manager.shutdown(); }

    static inline std::unique_ptr<test::JackServer> server;
    // A member of the derived class, so it is destroyed before the base fixture's destructor shuts
    // the manager down. TearDown therefore has to shut the page down earlier.
    std::unique_ptr<AppCore> appCore;
};

TEST_F(TrainingViewOnAStreamTest, ADrillStartsWhileTheStreamRunsAndNotOnceItIsGone)
{
    open();
    accept(lowE());
    click("start");
    EXPECT_TRUE(engine().running());
    // With a core the page works on the core's settings, and `stored` takes no part.
    EXPECT_EQ(appCore->settings().trainingSelection, lowE());
    engine().stop();

    appCore->audioEngine().close();
    click("start");
    EXPECT_FALSE(engine().running());

    // What the dead stream left in the level history is not shown.
    const std::vector<float> loud(TrainingEngine::kPeakBlockSize, 1.0f);
    // Puts a full-scale block into the history after the stream was closed, so the meter has
    // something it must hold back.
    engine().capture(loud.data(), static_cast<std::int32_t>(loud.size()));
    tick(50ms);
    EXPECT_EQ(number("meter_level"), 0);
}

// An output-only stream hears nothing, so the page asks for an input rather than letting a drill
// wait for sound; a server that stops is named as the cause.
TEST_F(TrainingViewOnAStreamTest, AnOutputOnlyStreamAsksForAnInputAndAStoppedServerIsNamed)
{
    audio::AudioEngine& audio = appCore->audioEngine();
    // On the server itself: the default devices may be another host API's (ALSA's, say).
    audio::StreamRequest outputOnly =
        audio.requestFromSettings({"JACK Audio Connection Kit", "", "system", 0.0});
    // The request otherwise stays as the settings gave it, so the stream opens on the server but
    // brings no samples in.
    outputOnly.inputDevice = audio::StreamRequest::kNoDevice;
    ASSERT_TRUE(audio.open(outputOnly)) << audio.lastError;
    open();
    accept(lowE());
    EXPECT_FALSE(flag("audio_ready"));
    EXPECT_EQ(text("audio_problem"), "no-input");
    click("start");
    EXPECT_FALSE(engine().running());

    server->kill();
    // Real time, unlike the rest: the stream learns of the killed server on its own, so the test
    // polls for up to ten seconds. If it is still open then, the expectations below fail.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (audio.isStreamOpen() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    tick(50ms);
    EXPECT_EQ(text("audio_problem"), "server-gone");
    EXPECT_EQ(shownAudioProblem(), "The JACK audio server stopped.");
    // The server is shared by the whole suite, so it must run again for whichever test comes next.
    ASSERT_TRUE(server->start()) << server->log();
}

} // namespace

// The line under the target says why the last pluck was not taken, from what the engine and the
// detector tell: a wrong note with its cents, a pluck too quiet or not clear, steady noise.
class WhyNotTakenTest : public TrainingViewTest {
protected:
    void startListening()
    {
        stored.trainingSelection = aMinor();
        open();
        click("start");
        ASSERT_TRUE(engine().running());
        listen();
    }

    // Plays samples as 50 ms ticks of 512-sample callbacks bring them.
    void play(const std::vector<float>& samples)
    {
        // 44100 / 20 = 2205 samples a tick, delivered as four blocks of 512 and a rest of 157.
        const auto perTick = static_cast<std::size_t>(kSampleRate_Hz / 20);
        for (std::size_t start = 0; start < samples.size(); start += perTick) {
            const std::size_t end = std::min(samples.size(), start + perTick);
            for (std::size_t block = start; block < end; block += 512) {
                engine().capture(samples.data() + block,
                                 static_cast<std::int32_t>(std::min<std::size_t>(512, end - block)));
            }
            // The engine ticks before the page, so the page's tick can already show what the
            // engine made of these samples.
            engine().tick();
            tick(50ms);
        }
    }

    // Silence, a burst of white noise at the given amplitude, silence: an onset without a pitch.
    static std::vector<float> burst(float amplitude, double burst_s, double silence_s = 0.5)
    {
        const auto silence = static_cast<std::size_t>(silence_s * kSampleRate_Hz);
        std::vector<float> samples(2 * silence + static_cast<std::size_t>(burst_s * kSampleRate_Hz), 0.0f);
        // A fixed start value gives the same noise on every run, so the detector's verdict does
        // not vary.
        unsigned state = 2024;
        for (std::size_t i = silence; i < samples.size() - silence; ++i) {
            // Unsigned arithmetic wraps by definition, which keeps the sequence well defined.
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits run from 0 to 16777215; divided by 8388608 and lowered by 1 they
            // cover -1 to just below 1, and the amplitude scales that.
            samples[i] = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        }
        return samples;
    }

    // Reads the line from the rendered page, whereas text("why_not_taken") reads the variable
    // behind it.
    std::string shownLine() { return harness.pageText("ui/training.rml", "why-not-taken"); }
};

TEST_F(WhyNotTakenTest, AWrongNoteIsNamedWithItsCentsUnderTheTarget)
{
    startListening();
    const struct {
        float cents;
        const char* words;
    } cases[] = {{-14.2f, ", 14 cents flat"}, {7.6f, ", 8 cents sharp"}, {0.3f, ""}};
    // Cents are rounded and their sign becomes a word: -14.2 reads 14 flat, 7.6 reads 8 sharp, and
    // 0.3 rounds to 0, so nothing is added. A wrong note leaves the target in place, so all three
    // rows are judged against the same one.
    for (const auto& c : cases) {
        detection::DetectedNote note = heard(wrongNote());
        note.cents = c.cents;
        engine().judge(note);
        EXPECT_EQ(shownLine(), "heard " + wrongName() + c.words);
    }
    EXPECT_TRUE(manager.currentPage()->document()->GetElementById("note-letter")->IsVisible());

    engine().judge(heard(engine().targetNote()));
    EXPECT_EQ(text("why_not_taken"), "") << "a found target clears it";
}

TEST_F(WhyNotTakenTest, APluckWithoutANoteIsTooQuietOrNotClearByItsLevel)
{
    startListening();
    // Half a second of silence on either side makes the burst an onset of its own. It differs from
    // the second burst only in amplitude, so the level decides between the two messages.
    play(burst(0.5f, 0.08));
    EXPECT_EQ(shownLine(), "not clear: let the string ring");
    EXPECT_TRUE(manager.currentPage()->document()->GetElementById("note-letter")->IsVisible());

    play(burst(0.01f, 0.08));
    EXPECT_EQ(shownLine(), "too quiet: raise the gain");
}

TEST_F(WhyNotTakenTest, SteadyInputWithNoPluckIsNoiseOnly)
{
    startListening();
    // Without silence around it the noise is steady for 1.5 seconds, which is 30 ticks with no
    // pluck standing out.
    play(burst(0.02f, 1.5, 0.0));
    EXPECT_EQ(text("why_not_taken"), "noise only");
    // The silence lasts 1.2 seconds, 24 ticks, which is time enough for the message to go without
    // any note being played.
    play(std::vector<float>(static_cast<std::size_t>(1.2 * kSampleRate_Hz), 0.0f));
    EXPECT_EQ(text("why_not_taken"), "") << "gone with the noise";
}
