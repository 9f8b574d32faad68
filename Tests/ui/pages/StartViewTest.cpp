/*
 * Checks the start page at three depths. StartViewTest puts a recording navigator behind the page
 * and compares the requests its buttons make. The StartViewWithManager tests use the manager's own
 * views, so a click queues a navigation that takes effect in processPending(). StartViewDueTest
 * adds a practice history, settings and a clock the test holds, records answers and then shows the
 * page to read which positions are due.
 */
#include "ui/pages/StartView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "core/Version.h"
#include "dom/ElementDocument.h"
#include "history/HistoryFixture.h"
#include "settings/AppSettings.h"
#include "ui/framework/ViewManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using ui::ViewId;
using namespace std::chrono_literals;

namespace {

class StartViewTest : public testing::Test {
protected:
    StartViewTest()
    {
        manager.setContext(&harness.context);
        manager.navigate(ViewId::Start, {});
        manager.processPending();
    }

    void click(const std::string& id)
    {
        dom::Element* element = manager.currentPage()->document()->GetElementById(id);
        ASSERT_NE(element, nullptr) << id;
        element->Click();
    }

    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    // The factory hands the page the recording navigator instead of the one the manager passes in,
    // so a click leaves a request to inspect and the start page stays current.
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id != ViewId::Start)
                                    return nullptr;
                                return std::make_unique<ui::StartView>(navigator);
                            }};
};

TEST_F(StartViewTest, ShowsTheProductNameAndVersion)
{
    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_EQ(harness.pageText("ui/start.rml", "app-name"), "Fretquill");
    EXPECT_EQ(harness.pageText("ui/start.rml", "version"), std::string("Version ") + app::kVersion);
    // The check above follows whatever value the constant has; this one pins the literal, so a
    // version change has to be made here too.
    EXPECT_STREQ(app::kVersion, "0.3.2");
}

TEST_F(StartViewTest, EachActionQueuesOneRequestWithoutParameters)
{
    // The number in each request is the view's id as an integer, so renumbering ViewId breaks this
    // table.
    const struct {
        const char* button;
        const char* request;
    } cases[] = {
        {"start-training", "navigate 1"},
        {"progress", "navigate 7"},
        {"tuner", "navigate 8"},
        {"audio-settings", "navigate 2"},
        {"reference", "navigate 5"},
        {"about", "navigate 3"},
        {"exit", "quit"},
    };
    for (const auto& c : cases) {
        navigator.requests.clear();
        // A leftover parameter is planted first, so finding the map empty proves that the click
        // replaced it rather than left it untouched.
        navigator.lastParameters = {{"stale", true}};
        click(c.button);
        EXPECT_THAT(navigator.requests, ElementsAre(c.request)) << c.button;
        EXPECT_THAT(navigator.lastParameters, IsEmpty()) << c.button;
    }
}

TEST_F(StartViewTest, TheStartButtonHasTheFocusWhenThePageShows)
{
    harness.context.Render();
    dom::Element* focused = harness.context.GetFocusElement();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetId(), "start-training");
}

// The real manager and views: exit quits without asking the page to leave, and returning from
// the about page shows the same start view again.
TEST(StartViewWithManager, ExitQuitsAndBackReturnsToTheSameView)
{
    test::ViewHarness harness;
    int quits = 0;
    ui::ViewManager manager(nullptr, [&] { ++quits; }, {harness.root, {}});
    manager.setContext(&harness.context);
    manager.navigate(ViewId::Start, {});
    manager.processPending();
    // Kept to compare by address later: going back must show this very object, not a newly built
    // start view.
    ui::View* start = manager.currentPage();
    ASSERT_NE(start, nullptr);

    start->document()->GetElementById("about")->Click();
    manager.processPending();
    ASSERT_EQ(manager.currentPageId(), ViewId::About);
    manager.currentPage()->document()->GetElementById("back")->Click();
    manager.processPending();

    EXPECT_EQ(manager.currentPage(), start);
    EXPECT_TRUE(start->document()->IsShown());
    EXPECT_THAT(manager.history(), IsEmpty());

    start->document()->GetElementById("exit")->Click();
    manager.processPending();
    // Quitting only calls the callback, so the start view is still the current page afterwards.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(manager.currentPage(), start);
    EXPECT_THAT(harness.problems(), IsEmpty());
}

TEST(StartViewWithManager, ViewsNoTaskBuildsYetAreLoggedAndLeaveTheStartPage)
{
    test::ViewHarness harness;
    ui::ViewManager manager(nullptr, [] {}, {harness.root, {}});
    manager.setContext(&harness.context);
    manager.navigate(ViewId::Start, {});
    manager.processPending();

    // Both clicks are made before the single processPending() call, so two requests wait together;
    // each is refused with its own message, in click order.
    for (const char* button : {"audio-settings", "reference"})
        manager.currentPage()->document()->GetElementById(button)->Click();
    manager.processPending();

    EXPECT_THAT(harness.problems(), ElementsAre("Cannot navigate to view 2: not a page",
                                                "Cannot navigate to view 5: not a page"));
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_TRUE(manager.currentPage()->document()->IsShown());
}

// The start page over a real history: the due positions of the stored selection and mode.
class StartViewDueTest : public historyfixture::HistoryTest {
protected:
    // Nothing is shown yet, unlike in StartViewTest, because a test first records its answers and
    // sets the selection, then calls show().
    StartViewDueTest()
    {
        settings.trainingMode = training::TrainingMode::Fretboard;
        settings.trainingSelection = theory::NoteSelection{};
        manager.setContext(&harness.context);
    }
    ~StartViewDueTest() override { manager.shutdown(); }

    void show()
    {
        manager.navigate(ViewId::Start, {});
        manager.processPending();
        harness.context.Render();
    }
    // Stores one answer in a drill of its own, dated an hour before the clock's starting time. A
    // string of -1 is used for the ear mode, where the answer has no place on the neck.
    void record(std::int32_t note, std::int32_t string, bool firstTry, double response_s,
                training::TrainingMode mode = training::TrainingMode::Fretboard)
    {
        const auto id = history.beginDrill(historyfixture::drill(mode));
        ASSERT_TRUE(id);
        ASSERT_TRUE(history.recordTarget(
            *id, historyfixture::found(note, string, historyfixture::kNoon - 1h, firstTry, response_s)));
    }
    std::string onPage(const std::string& id) { return harness.pageText("ui/start.rml", id); }

    history::PracticeHistory history{file};
    settings::AppSettings settings;
    history::WallClock::time_point now = historyfixture::kNoon;
    test::ViewHarness harness;
    test::RecordingNavigator navigator;
    ui::ViewManager manager{[] {},
                            [this](ViewId id, ui::Navigator&) -> std::unique_ptr<ui::View> {
                                if (id != ViewId::Start) {
                                    return nullptr;
                                }
                                // The page gets pointers to the history and settings and a
                                // function that reads the clock, so changes made between two calls
                                // of show() reach it without building a new view.
                                return std::make_unique<ui::StartView>(
                                    navigator, ui::DueSource{&history, &settings, [this] { return now; }});
                            }};
};

TEST_F(StartViewDueTest, DuePositionsOfTheSelectionAreOfferedAsADrill)
{
    record(45, 4, false, 4.0);                               // A2 missed: due tonight
    record(52, 3, false, 4.0);                               // E3 missed
    record(47, -1, false, 4.0, training::TrainingMode::Ear); // another mode's
    settings.trainingSelection.fretTo = 2;                   // E3 on the D string is fret 2
    show();
    EXPECT_EQ(onPage("due-status"), "2 positions due");
    EXPECT_FALSE(harness.pageHasClass("ui/start.rml", "practise-due", "disabled"));
    manager.currentPage()->document()->GetElementById("practise-due")->Click();
    // This is the same request the plain start button makes; only the "due" parameter tells the
    // two apart.
    EXPECT_THAT(navigator.requests, ElementsAre("navigate 1"));
    EXPECT_TRUE(navigator.lastParameters.at("due").Get<bool>(false));

    // Fret 1 at most: E3 is not on the selection's places; the page asks again on each show.
    settings.trainingSelection.fretTo = 1;
    show();
    EXPECT_EQ(onPage("due-status"), "1 position due");
}

// The cases build on each other, since the history keeps earlier answers and the page names the
// nearest due time. The 3.2 day case must come first: once the 1.2 day answer is stored, it is the
// nearer one and would hide the other.
TEST_F(StartViewDueTest, WithNothingDueThePageSaysWhenTheNextComesAndTheButtonDoesNothing)
{
    const struct {
        double response_s;
        const char* status;
    } cases[] = {
        {2.0, "Nothing due: next in 3 days"}, // Good: 3.2 days
        {4.0, "Nothing due: next tomorrow"},  // Hard: 1.2 days
    };
    show();
    EXPECT_EQ(onPage("due-status"), "Nothing due yet");
    EXPECT_TRUE(harness.pageHasClass("ui/start.rml", "practise-due", "disabled"));
    for (const auto& c : cases) {
        // The response time also picks the note, so each case gets a position of its own: 2.0 s
        // gives note 47 and 4.0 s gives note 49, frets 2 and 4 on the string whose open note is
        // 45. With the answer an hour old, 1.2 days (28.8 hours) leaves 27.8 hours to wait, shown
        // as tomorrow.
        record(45 + static_cast<int>(c.response_s), 4, true, c.response_s);
        show();
        EXPECT_EQ(onPage("due-status"), c.status) << c.response_s;
        EXPECT_TRUE(harness.pageHasClass("ui/start.rml", "practise-due", "disabled"));
        navigator.requests.clear();
        // The click is still delivered to a button with the disabled class, so the empty request
        // list shows that the page itself ignores it.
        manager.currentPage()->document()->GetElementById("practise-due")->Click();
        EXPECT_THAT(navigator.requests, IsEmpty());
    }
}

} // namespace
