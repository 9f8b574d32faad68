/*
 * Tests the start page in two settings. The fixture gives the view a recording navigator, so a
 * click shows up as text and the page stays; the later tests let the real manager build its views
 * and follow the requests. There a click just queues, and processPending() has to run before the
 * result can be checked.
 */
#include "ui/StartView.h"

#include "RecordingNavigator.h"
#include "ViewHarness.h"
#include "core/Version.h"
#include "dom/ElementDocument.h"
#include "ui/ViewManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;
using ui::ViewId;

namespace {

class StartViewTest : public testing::Test {
protected:
    StartViewTest()
    {
        // The manager needs the context before the queued navigation is processed, since that is
        // when the page is loaded.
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
    // Declared after the harness and navigator so that the views go before the objects they refer
    // to.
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
    // The number is fixed here on purpose of the check, so raising the version means changing this
    // line too.
    EXPECT_STREQ(app::kVersion, "0.3.2");
}

TEST_F(StartViewTest, EachActionQueuesOneRequestWithoutParameters)
{
    const struct {
        const char* button;
        const char* request;
    } cases[] = {
        {"start-training", "navigate 1"},
        {"progress", "navigate 7"},
        {"audio-settings", "navigate 2"},
        {"reference", "navigate 5"},
        {"about", "navigate 3"},
        {"exit", "quit"},
    };
    for (const auto& c : cases) {
        navigator.requests.clear();
        // Filled with a leftover value so that the empty check below proves the click replaced it.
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
    // No view factory is passed here, unlike in the fixture; the harness root tells the manager
    // where the files are.
    ui::ViewManager manager(nullptr, [&] { ++quits; }, {harness.root, {}});
    manager.setContext(&harness.context);
    manager.navigate(ViewId::Start, {});
    manager.processPending();
    // Kept to compare addresses later: opening the about page must keep this view alive, not build
    // a new one on return.
    ui::View* start = manager.currentPage();
    ASSERT_NE(start, nullptr);

    start->document()->GetElementById("about")->Click();
    manager.processPending();
    ASSERT_EQ(manager.currentPageId(), ViewId::About);
    manager.currentPage()->document()->GetElementById("back")->Click();
    manager.processPending();

    EXPECT_EQ(manager.currentPage(), start);
    EXPECT_TRUE(start->document()->IsShown());
    // Going back has used up the one entry that opening the about page left.
    EXPECT_THAT(manager.history(), IsEmpty());

    start->document()->GetElementById("exit")->Click();
    manager.processPending();
    EXPECT_EQ(quits, 1);
    // Quitting calls the callback once and leaves the page in place; closing the program is up to
    // that callback.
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

    // Both clicks wait in the queue and are handled in one pass, in order, so the first refusal
    // must not drop the second request.
    for (const char* button : {"audio-settings", "reference"})
        manager.currentPage()->document()->GetElementById(button)->Click();
    manager.processPending();

    // 2 and 5 are the ids behind these two buttons, the same as in the table of requests above.
    EXPECT_THAT(harness.problems(), ElementsAre("Cannot navigate to view 2: not a page",
                                                "Cannot navigate to view 5: not a page"));
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_TRUE(manager.currentPage()->document()->IsShown());
}

} // namespace
