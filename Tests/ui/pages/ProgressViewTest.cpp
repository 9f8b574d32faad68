#include "ui/pages/ProgressView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "dom/ElementDocument.h"
#include "history/HistoryFixture.h"
#include "settings/FretboardSettings.h"
#include "ui/framework/ViewManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace historyfixture;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using ui::ViewId;

namespace {

constexpr const char* kDocument = "ui/progress.rml";

std::string marker(int s, int f)
{
    return "marker-" + std::to_string(s) + "-" + std::to_string(f);
}

// The progress page on the recording renderer over a real history file in a fresh folder, with a
// file chooser that keeps what it was asked and answers when the test says.
class ProgressViewTest : public HistoryTest {
protected:
    ProgressViewTest() { manager.setContext(&harness.context); }
    ~ProgressViewTest() override { manager.shutdown(); }

    // Opens the history where the test has not, and shows the page.
    void show()
    {
        if (!history) {
            open();
        }
        manager.navigate(ViewId::Progress, {});
        manager.processPending();
        ASSERT_EQ(manager.currentPageId(), ViewId::Progress);
        harness.context.Render();
    }

    PracticeHistory& open()
    {
        history = std::make_unique<PracticeHistory>(file);
        return *history;
    }

    dom::Element* byId(const std::string& id) const
    {
        return manager.currentPage()->document()->GetElementById(id);
    }
    void click(const std::string& id)
    {
        dom::Element* element = byId(id);
        ASSERT_NE(element, nullptr) << id;
        element->Click();
        harness.context.Render();
    }
    std::string onPage(const std::string& id) { return harness.pageText(kDocument, id); }
    bool hasClass(const std::string& id, const std::string& name)
    {
        return harness.pageHasClass(kDocument, id, name);
    }
    // The element is on the page and no data-if hides it or an ancestor.
    bool shown(const std::string& id)
    {
        harness.context.Render();
        const dom::PageMirror::Node* node = harness.renderer.page().find(kDocument, id);
        for (; node != nullptr; node = node->parent) {
            if (node->attributes.count("data-fq-hidden") != 0) {
                return false;
            }
        }
        return harness.renderer.page().find(kDocument, id) != nullptr;
    }
    // The heat class a marker has on the page, "hidden" when it is hidden, "" when neither.
    std::string heat(int s, int f)
    {
        if (hasClass(marker(s, f), "hidden")) {
            return "hidden";
        }
        std::string found;
        for (const char* level : {"heat-poor", "heat-fair", "heat-good"}) {
            if (hasClass(marker(s, f), level)) {
                found += level;
            }
        }
        return found;
    }

    const WallClock::time_point now = kNoon + 1h;
    std::unique_ptr<PracticeHistory> history;
    std::string suggestedName;
    ui::SaveFileChosen answer;
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id != ViewId::Progress) {
                                    return nullptr;
                                }
                                return std::make_unique<ui::ProgressView>(
                                    navigator, history.get(),
                                    [this](const std::string& name, ui::SaveFileChosen chosen) {
                                        suggestedName = name;
                                        answer = std::move(chosen);
                                    },
                                    [this] { return now; }, &fretboard);
                            }};
    settings::FretboardSettings fretboard;
};

// Low E string (5): E2 open, F2 at 1, G2 at 3; A string (4): A2 open.
void recordAFretboardDrill(PracticeHistory& history)
{
    const auto id = history.beginDrill(drill());
    ASSERT_TRUE(id.has_value()) << history.lastError();
    history.recordTarget(*id, found(40, 5, kNoon - 50min, true, 1.0));
    history.recordTarget(*id, found(40, 5, kNoon - 40min, true, 1.2));
    history.recordTarget(*id, found(45, 4, kNoon - 30min, false, 7.0, {"E2", "G2"}));
    history.recordTarget(*id, found(41, 5, kNoon - 20min, false, 2.6, {"E2"}));
    history.recordTarget(*id, found(43, 5, kNoon - 10min, true, 4.5));
    ASSERT_TRUE(history.endDrill(*id, DrillEnd{3, 5, 192 * 60.0})) << history.lastError();
}

TEST_F(ProgressViewTest, TheNeckIsTintedByHowWellEachAskedPositionIsKnown)
{
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(open()));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_FALSE(shown("notice"));
    EXPECT_FALSE(shown("empty-state"));
    ASSERT_TRUE(shown("report"));

    // Always first try and fast; always missed, slow or not; first try but slow.
    EXPECT_EQ(heat(5, 0), "heat-good");
    EXPECT_EQ(heat(4, 0), "heat-poor");
    EXPECT_EQ(heat(5, 1), "heat-poor");
    EXPECT_EQ(heat(5, 3), "heat-fair");
    // Never asked: plain wood, including A2 on the low E, since A2 was asked on the A string.
    for (const auto& [s, f] : {std::pair{5, 5}, {0, 0}, {3, 12}, {4, 24}}) {
        EXPECT_EQ(heat(s, f), "hidden") << marker(s, f);
    }
    EXPECT_EQ(onPage(marker(5, 1)), "F");
    EXPECT_EQ(onPage(marker(4, 0)), "A");
    EXPECT_EQ(*byId(marker(4, 0))->GetAttribute("title"),
              "A2 \u00B7 string 5, fret 0 \u00B7 asked 1 \u00B7 0% first try \u00B7 7.0 s");

    EXPECT_EQ(onPage("summary"), "5 notes found in the last 30 days");
    EXPECT_EQ(onPage("practice-time"), "3 h 12 min");
    // Weakest first: note, string, asked, first try, median response.
    dom::Element* rows = byId("weak-rows");
    ASSERT_EQ(rows->GetNumChildren(), 4);
    EXPECT_EQ(rows->GetChild(0)->GetInnerRML(),
              "<td class=\"weak-note\">A2</td><td>5 \u00B7 A</td><td class=\"number\">1</td><td "
              "class=\"number\">0%</td><td class=\"number\">7.0 s</td>");
    std::vector<std::string> order;
    for (int i = 0; i < rows->GetNumChildren(); ++i) {
        order.push_back(rows->GetChild(i)->GetChild(0)->GetChild(0)->GetText());
    }
    EXPECT_THAT(order, ElementsAre("A2", "F2", "G2", "E2"));
    // Each row in its level's colour, as on the neck.
    EXPECT_TRUE(rows->GetChild(0)->IsClassSet("level-poor"));
    EXPECT_TRUE(rows->GetChild(2)->IsClassSet("level-fair"));
    EXPECT_TRUE(rows->GetChild(3)->IsClassSet("level-good"));
    // Today's points, one per chart.
    EXPECT_NE(harness.renderer.page().find(kDocument, "accuracy-today"), nullptr);
    EXPECT_NE(harness.renderer.page().find(kDocument, "response-today"), nullptr);
    EXPECT_EQ(onPage("accuracy-today"), "2026-12-15: 60%");
    EXPECT_EQ(onPage("response-today"), "2026-12-15: 2.6 s");
}

// A hand-written file with a time that is no duration and a string past the sixth: the page shows
// what the figures can use, and no number that overflowed on the way.
// The history places its notes by standard tuning; a left-handed player sees that neck mirrored,
// and the notes named with the sign chosen.
TEST_F(ProgressViewTest, TheNeckFollowsTheHandAndTheSignOfTheNoteNames)
{
    fretboard.leftHanded = true;
    fretboard.accidentals = theory::Accidentals::Flats;
    PracticeHistory& practice = open();
    const auto id = practice.beginDrill(drill());
    ASSERT_TRUE(id.has_value()) << practice.lastError();
    practice.recordTarget(*id, found(42, 5, kNoon - 10min, true, 1.0));
    ASSERT_TRUE(practice.endDrill(*id, DrillEnd{1, 1, 60.0})) << practice.lastError();
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(harness.pageHasClass(kDocument, "board", "left-handed"));
    EXPECT_EQ(onPage(marker(5, 2)), "G\u266D");
    EXPECT_EQ(byId(marker(5, 2))->GetAttribute("title")->substr(0, 5), "G\u266D2");
    EXPECT_EQ(onPage("str-5"), "6E") << "the strings of the neck the history knows";
}

TEST_F(ProgressViewTest, AHandWrittenFileWithImpossibleValuesShowsOnlyWhatItCanUse)
{
    craftHistory(file);
    craftTarget(file, "64", "5", "2.5");
    craftTarget(file, "64", "5", "9e999");
    craftTarget(file, "64", "2147483647", "1e300");
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(onPage("summary"), "2 notes found in the last 30 days");
    // 2.5 s and a day: the median between them.
    EXPECT_EQ(onPage("response-today"), "2026-12-15: 43201.3 s");
    EXPECT_EQ(onPage("accuracy-today"), "2026-12-15: 0%");
    EXPECT_EQ(onPage("practice-time"), "24 h 0 min");
    // E4 on the low E, and E4 on a string past the sixth, which reads as none named.
    dom::Element* rows = byId("weak-rows");
    ASSERT_EQ(rows->GetNumChildren(), 1);
    EXPECT_THAT(rows->GetChild(0)->GetInnerRML(), HasSubstr("E4</td><td>6 \u00B7 E</td>"));
    dom::Element* byPitch = byId("weak-pitch-rows");
    ASSERT_EQ(byPitch->GetNumChildren(), 1);
    EXPECT_THAT(byPitch->GetChild(0)->GetInnerRML(),
                testing::StartsWith("<td class=\"weak-note\">E4</td><td class=\"number\">1</td>"));
    EXPECT_EQ(heat(5, 24), "heat-poor");
}

TEST_F(ProgressViewTest, AnEmptyHistoryShowsOneCalmLineAndAWayToTraining)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_TRUE(shown("empty-state"));
    EXPECT_EQ(onPage("empty-line"), "Your progress shows up here once you have played a drill.");
    EXPECT_FALSE(shown("report")) << "no blank charts";
    EXPECT_FALSE(shown("notice"));
    click("start-training");
    EXPECT_THAT(navigator.requests, ElementsAre("navigate 1"));
}

TEST_F(ProgressViewTest, TheFilterAsksTheHistoryAgainAndShowingThePageDoesToo)
{
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(open()));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(heat(5, 0), "heat-good");
    EXPECT_TRUE(hasClass("filter-all", "selected"));

    click("filter-ear");
    EXPECT_TRUE(hasClass("filter-ear", "selected"));
    EXPECT_FALSE(hasClass("filter-all", "selected"));
    EXPECT_TRUE(shown("empty-state"));
    EXPECT_EQ(onPage("empty-line"), "No ear drills in the last 30 days.");

    // An ear drill asks D3 without a string: it counts by pitch, and no place of the neck lights up.
    const auto ear = history->beginDrill(drill(training::TrainingMode::Ear));
    ASSERT_TRUE(ear.has_value());
    ASSERT_TRUE(history->recordTarget(*ear, found(50, -1, kNoon - 5min, true, 1.0)));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(hasClass("filter-ear", "selected")) << "the filter stays while the page is shown again";
    EXPECT_TRUE(shown("report"));
    EXPECT_EQ(heat(3, 0), "hidden");
    EXPECT_EQ(heat(4, 5), "hidden");
    EXPECT_EQ(heat(5, 0), "hidden") << "E2 was a fretboard drill's";
    EXPECT_EQ(onPage("summary"), "1 note found in the last 30 days");
    EXPECT_FALSE(shown("weak-rows"));
    ASSERT_TRUE(shown("weak-pitch-rows"));
    EXPECT_EQ(byId("weak-pitch-rows")->GetNumChildren(), 1);
    EXPECT_THAT(onPage("weak-pitch-rows"), testing::StartsWith("D3"));

    click("filter-fretboard");
    EXPECT_EQ(heat(5, 0), "heat-good");
    EXPECT_FALSE(shown("weak-pitch-rows"));
    click("filter-all");
    EXPECT_EQ(heat(5, 0), "heat-good");
    EXPECT_EQ(heat(3, 0), "hidden");
    EXPECT_TRUE(shown("weak-rows"));
    EXPECT_TRUE(shown("weak-pitch-rows"));
    EXPECT_EQ(onPage("summary"), "6 notes found in the last 30 days");
}

// The teacher's drills have filters of their own: an "every place" drill's places light up under
// its filter, and a degree drill's note, asked without a string, counts by pitch under its own.
TEST_F(ProgressViewTest, TheTeachersDrillsAreFilteredApart)
{
    PracticeHistory& history = open();
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(history));
    const auto everyPlace = history.beginDrill(drill(training::TrainingMode::EveryPlace));
    ASSERT_TRUE(everyPlace.has_value());
    ASSERT_TRUE(history.recordTarget(*everyPlace, found(45, 5, kNoon - 6min, true, 1.0)));
    ASSERT_TRUE(history.recordTarget(*everyPlace, found(45, 4, kNoon - 5min, true, 1.0)));
    ASSERT_NO_FATAL_FAILURE(show());

    click("filter-every-place");
    EXPECT_TRUE(hasClass("filter-every-place", "selected"));
    EXPECT_EQ(onPage("summary"), "2 notes found in the last 30 days");
    EXPECT_EQ(heat(5, 5), "heat-good");
    EXPECT_EQ(heat(4, 0), "heat-good");
    EXPECT_EQ(heat(5, 0), "hidden") << "E2 was a fretboard drill's";

    click("filter-degrees-by-ear");
    EXPECT_TRUE(hasClass("filter-degrees-by-ear", "selected"));
    EXPECT_EQ(onPage("empty-line"), "No scale degree drills in the last 30 days.");
    const auto degrees = history.beginDrill(drill(training::TrainingMode::DegreesByEar));
    ASSERT_TRUE(degrees.has_value());
    ASSERT_TRUE(history.recordTarget(*degrees, found(50, -1, kNoon - 4min, true, 1.0)));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(onPage("summary"), "1 note found in the last 30 days");
    EXPECT_THAT(onPage("weak-pitch-rows"), testing::StartsWith("D3"));
}

// The mastery view paints every place ever asked by its stage, with its own legend, and the
// good/fair/poor view comes back as it was; the stage chart counts today's places.
TEST_F(ProgressViewTest, TheMasteryViewPaintsEachPlaceByItsStageWithItsLegend)
{
    PracticeHistory& history = open();
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(history));
    // B2 on the A string (fret 2), five times fast, 40 days ago: fluent, though not in the 30 days.
    const auto old = history.beginDrill(drill(training::TrainingMode::Fretboard, kNoon - 40 * 24h));
    for (int i = 0; i < 5; ++i) {
        history.recordTarget(*old, found(47, 4, kNoon - 40 * 24h + std::chrono::minutes(i), true, 0.6));
    }
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(hasClass("view-level", "selected"));
    EXPECT_TRUE(shown("level-legend"));
    EXPECT_FALSE(shown("mastery-legend"));
    EXPECT_EQ(heat(4, 2), "hidden") << "the good/fair/poor view covers the last 30 days";

    click("view-mastery");
    EXPECT_TRUE(hasClass("view-mastery", "selected"));
    EXPECT_FALSE(hasClass("view-level", "selected"));
    EXPECT_FALSE(shown("level-legend"));
    ASSERT_TRUE(shown("mastery-legend"));
    EXPECT_THAT(onPage("mastery-legend"), HasSubstr("Known: all 5 first try and a median under 2 s."));
    const auto stage = [&](int s, int f) {
        std::string classes = hasClass(marker(s, f), "hidden") ? "hidden" : "";
        for (const char* name : {"stage-new", "stage-learning", "stage-known", "stage-fluent", "heat-poor",
                                 "heat-fair", "heat-good"}) {
            if (hasClass(marker(s, f), name)) {
                classes += name;
            }
        }
        return classes;
    };
    EXPECT_EQ(stage(4, 2), "stage-fluent");
    EXPECT_EQ(*byId(marker(4, 2))->GetAttribute("title"), "B2 \u00B7 string 5, fret 2 \u00B7 fluent");
    EXPECT_EQ(stage(5, 0), "stage-learning") << "twice fast is not yet five reviews";
    EXPECT_EQ(stage(4, 0), "stage-learning");
    EXPECT_EQ(stage(0, 0), "hidden") << "new places stay plain";
    EXPECT_EQ(onPage("stages-today"), "2026-12-15: 4 learning \u00B7 0 known \u00B7 1 fluent");

    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(stage(4, 2), "stage-fluent") << "the view stays while the page is shown again";
    click("filter-ear");
    click("filter-all");
    EXPECT_EQ(stage(5, 3), "stage-learning") << "and while the filter changes";

    click("view-level");
    EXPECT_EQ(stage(5, 0), "heat-good");
    EXPECT_EQ(stage(4, 2), "hidden");
    EXPECT_TRUE(shown("level-legend"));
}

// A2 and F2 were missed an hour ago, so they come back before midnight; E2 found fast twice and G2
// found slowly come back on later days. An ear drill's miss is due today too.
TEST_F(ProgressViewTest, TheDueCountFollowsTheFilter)
{
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(onPage("due-today"), "No positions due today");
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(*history));
    const auto ear = history->beginDrill(drill(training::TrainingMode::Ear));
    ASSERT_TRUE(ear.has_value());
    ASSERT_TRUE(history->recordTarget(*ear, found(50, -1, kNoon - 5min, false, 3.0, {"C3"})));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(shown("due-today"));
    EXPECT_EQ(onPage("due-today"), "3 positions due today");
    click("filter-fretboard");
    EXPECT_EQ(onPage("due-today"), "2 positions due today");
    click("filter-ear");
    EXPECT_EQ(onPage("due-today"), "1 position due today");
}

TEST_F(ProgressViewTest, ExportSaysWhereTheFileWentOrWhyItWasNotWritten)
{
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(open()));
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_FALSE(shown("export-status"));

    click("export-csv");
    EXPECT_EQ(suggestedName, "fretquill-history.csv");
    ASSERT_TRUE(answer);
    answer({}); // cancelled
    EXPECT_FALSE(shown("export-status"));

    click("export-csv");
    const fs::path written = folder / "export" / "mine.csv";
    fs::create_directories(written.parent_path());
    answer(written);
    EXPECT_EQ(onPage("export-status"), "History written to " + written.string());
    EXPECT_TRUE(hasClass("export-status", "ok"));
    // Said beside the button, in the top bar that stays on screen however far the page scrolled.
    const dom::PageMirror::Node* status = harness.renderer.page().find(kDocument, "export-status");
    const dom::PageMirror::Node* button = harness.renderer.page().find(kDocument, "export-csv");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(status->parent, button->parent);
    EXPECT_TRUE(harness.renderer.page().hasClass(status->parent, "topbar"));
    EXPECT_THAT(fileBytes(written), testing::StartsWith("drill,drill_started_at,mode,"));

    click("export-csv");
    const fs::path nowhere = folder / "no such folder" / "mine.csv";
    answer(nowhere);
    EXPECT_THAT(onPage("export-status"), HasSubstr(nowhere.string()));
    EXPECT_THAT(onPage("export-status"), HasSubstr("could not be exported"));
    EXPECT_FALSE(hasClass("export-status", "ok"));
    EXPECT_FALSE(fs::exists(nowhere));

    // An answer that comes after the page is gone finds nothing to write to.
    click("export-csv");
    manager.shutdown();
    const fs::path late = folder / "export" / "late.csv";
    answer(late);
    EXPECT_FALSE(fs::exists(late));
}

TEST_F(ProgressViewTest, AHistoryThatCannotBeUsedIsNamedPlainlyAndThePageStillWorks)
{
    fs::create_directories(file); // a folder where the file should be
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_FALSE(history->usable());
    ASSERT_FALSE(history->lastError().empty());
    EXPECT_TRUE(shown("notice"));
    EXPECT_EQ(onPage("notice-text"), history->lastError());
    EXPECT_EQ(onPage("notice"), "The practice history has a problem. " + history->lastError())
        << "two sentences, a space between them";
    EXPECT_FALSE(shown("set-aside"));
    EXPECT_TRUE(shown("empty-state"));
    click("filter-ear");
    EXPECT_TRUE(shown("notice"));

    click("export-csv");
    ASSERT_TRUE(answer);
    answer(folder / "mine.csv");
    EXPECT_FALSE(hasClass("export-status", "ok"));
    EXPECT_FALSE(onPage("export-status").empty());
    EXPECT_FALSE(fs::exists(folder / "mine.csv"));
}

// The file set aside is told of, with where it is, every time the page is shown while it is
// there, also after the program started again; it is no problem of the new history's.
TEST_F(ProgressViewTest, AFileSetAsideIsToldOfWhileItIsThere)
{
    std::ofstream(file, std::ios::binary) << std::string(4096, 'x');
    ASSERT_NO_FATAL_FAILURE(recordAFretboardDrill(open()));
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(history->setAsideFiles().size(), 1u);
    const fs::path kept = history->setAsideFiles().front().file;
    EXPECT_FALSE(shown("notice")) << onPage("notice");
    ASSERT_TRUE(shown("set-aside"));
    EXPECT_EQ(
        onPage("set-aside"),
        "A file where the practice history belongs was not a Fretquill history; it is kept as " +
            kept.string() +
            ", and this page shows the history started after it. Delete it when you no longer need it.");
    EXPECT_TRUE(shown("report"));
    EXPECT_EQ(heat(5, 0), "heat-good");

    // The next start: the same file, opened as it is.
    manager.shutdown();
    history.reset();
    ui::ViewManager again{[] {},
                          [this](ViewId, ui::Navigator&) -> std::unique_ptr<ui::View> {
                              return std::make_unique<ui::ProgressView>(navigator, history.get(), nullptr,
                                                                        [this] { return now; });
                          }};
    again.setContext(&harness.context);
    open();
    again.navigate(ViewId::Progress, {});
    again.processPending();
    harness.context.Render();
    EXPECT_THAT(onPage("set-aside"), HasSubstr("kept as " + kept.string() + ","));

    // Deleted: the next showing says nothing of it.
    fs::remove(kept);
    again.navigate(ViewId::Progress, {});
    again.processPending();
    EXPECT_FALSE(shown("set-aside"));
    again.shutdown();
}

TEST_F(ProgressViewTest, ADamagedHistorySetAsideIsNamedForWhatItWas)
{
    {
        PracticeHistory damaged(file);
        const auto id = damaged.beginDrill(drill());
        for (int i = 0; i < 400; ++i) {
            damaged.recordTarget(*id,
                                 found(40 + i % 30, 5, kNoon, true, 1.0, {"a long list of wrong notes"}));
        }
    }
    std::string bytes = fileBytes(file);
    ASSERT_GT(bytes.size(), 3 * 4096u);
    std::fill(bytes.begin() + 4096 + 8, bytes.end() - 4096, '\xab');
    std::ofstream(file, std::ios::binary) << bytes;

    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(history->setAsideFiles().size(), 1u);
    EXPECT_EQ(onPage("set-aside"), "An earlier practice history was damaged; it is kept as " +
                                       history->setAsideFiles().front().file.string() +
                                       ", and this page shows the history started after it. Delete it "
                                       "when you no longer need it.");
    EXPECT_TRUE(shown("empty-state")) << "the new history is empty";
}

} // namespace
