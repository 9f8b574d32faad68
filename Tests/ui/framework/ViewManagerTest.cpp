/*
 * Drives the view manager with fake views and checks the order of hooks, the page history, the
 * dialog stack and teardown. The fixture writes a small document for each registered fake view,
 * and the manager's factory callback builds the view for the id it is asked for. Views and close
 * callbacks append to one shared journal, so a test can compare exactly how show, leave, close and
 * destroy interleave. Navigation, dialog and quit requests wait in a queue until processPending
 * runs them, so tests either use the fixture helpers, which queue and process at once, or take the
 * two steps apart to look at the state in between.
 */
#include "ui/framework/ViewManager.h"

#include "ViewHarness.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "ui/framework/View.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::IsEmpty;
using ui::Result;
using ui::ViewId;
using ui::ViewKind;

namespace {

// Everything the fake views and callbacks did, in order ("b.show", "d1.closed 1", ...).
using Journal = std::vector<std::string>;

// A view that records its hooks into the journal. Its document is written by the fixture.
class FakeView : public ui::View {
public:
    // One name serves as the model name, the document's file name and the journal prefix. It has
    // to match the data-model attribute that writeDocument puts in the body, or the label and
    // press bindings would have no model to find.
    FakeView(ViewKind kind, const std::string& name, Journal& journal)
        : View(kind, name, "fixtures/" + name + ".rml"), name_(name), journal_(journal)
    {
    }

    void onShow(const ui::Parameters& parameters) override
    {
        View::onShow(parameters);
        // Copied, so a test can still read them after the request that carried them is gone. Each
        // show overwrites them, so they describe the latest show.
        lastParameters = parameters.values;
        lastSelection = parameters.selection;
        journal_.push_back(name_ + ".show");
        // Runs after the journal entry and still inside the manager's processing, which lets a
        // test queue a request from within a hook.
        if (onShowAction)
            onShowAction();
    }
    void onTick() override { journal_.push_back(name_ + ".tick"); }
    bool onLeave() override
    {
        // The question is recorded before the answer, so a refused leave shows up in the journal
        // too.
        journal_.push_back(name_ + ".leave");
        return allowLeave;
    }
    void bindModel(dom::DataModelConstructor& constructor) override
    {
        // Counted to prove that a view is bound once in its life, however often it is shown.
        ++bindCount;
        // Bound by address: changing the member changes what the model reads, and the view has to
        // live as long as the model does.
        constructor.Bind("label", &label);
        // Reached through the data-event-click attribute of the button, whereas the inner span
        // below is heard through a listener on the element itself.
        constructor.BindEventCallback("press", callback([this] { journal_.push_back(name_ + ".press"); }));
    }
    void onDocumentLoaded(dom::ElementDocument& document) override
    {
        ++loadCount;
        listen(document.GetElementById("inner"), "click",
               [this](dom::Event&) { journal_.push_back(name_ + ".inner"); });
        // The fixture documents hold no such element, so listen has to cope with a lookup that
        // found nothing. The handler fails the test if it ever runs.
        listen(document.GetElementById("no-such-element"), "click", [](dom::Event&) { FAIL(); });
    }
    void onDestroy() override { journal_.push_back(name_ + ".destroy"); }

    bool allowLeave = true;
    // Empty by default; set by a test on a view that already exists, so it takes effect from the
    // next show.
    std::function<void()> onShowAction;
    dom::Dictionary lastParameters;
    std::optional<theory::NoteSelection> lastSelection;
    std::string label = "fake";
    int bindCount = 0;
    int loadCount = 0;

private:
    std::string name_;
    // Refers to the fixture's journal, which therefore has to outlive the view.
    Journal& journal_;
};

// What the factory needs to build a fake view. An entry alone is not enough for a page or dialog
// to open: its document must exist under the same name.
struct FakeEntry {
    ViewKind kind;
    std::string name;
};

// Owns the harness, the journal and the manager under test. The manager owns the views; the
// fixture keeps plain pointers to them for inspection.
class ViewManagerTest : public testing::Test {
protected:
    ViewManagerTest()
    {
        // Documents are written for the entries present at construction. A test that adds an entry
        // later gets no document unless it calls writeDocument itself, which is how a failed load
        // is provoked.
        for (const auto& [id, entry] : entries)
            writeDocument(entry.name);
        // The manager keeps working with the harness's context from here on, and without this call
        // it would have nowhere to load documents.
        manager.setContext(&harness.context);
    }

    void writeDocument(const std::string& name)
    {
        // The ids label, press, box and inner repeat in each document, so tests look them up
        // through one view's document and not through the context.
        harness.writeAsset(
            "fixtures/" + name + ".rml",
            "<rml><head><title>" + name + "</title></head><body class='view' data-model='" + name +
                "'><p id='label'>{{label}}</p><button id='press' data-event-click='press()'>Press</button>"
                "<div id='box'><span id='inner'>inner</span></div></body></rml>");
    }

    // The factory behind the manager. It hands over ownership and remembers a plain pointer for
    // the tests.
    std::unique_ptr<ui::View> make(ViewId id)
    {
        // Counted before the lookup, so a request for an unknown id is counted as well. A count of
        // zero means that the manager never asked.
        ++created[id];
        auto it = entries.find(id);
        // Null is how the factory says it does not know the id; the manager then reports it in the
        // same words as a view of the wrong kind.
        if (it == entries.end())
            return nullptr;
        auto view = std::make_unique<FakeView>(it->second.kind, it->second.name, journal);
        // Valid while the manager keeps the view. After a failed load or a shutdown the pointer
        // dangles until the id is created again, which overwrites it.
        views[id] = view.get();
        return view;
    }

    // Queues through the manager, as a view would, then runs the queue.
    void navigate(ViewId id, ui::Parameters parameters = {})
    {
        manager.navigate(id, std::move(parameters));
        manager.processPending();
    }
    // The callback comes before the parameters here, the reverse of the manager's own openDialog,
    // so a test can pass a callback alone.
    void openDialog(ViewId id, ui::ResultCallback onClose = {}, ui::Parameters parameters = {})
    {
        manager.openDialog(id, std::move(parameters), std::move(onClose));
        manager.processPending();
    }
    // Builds a close callback that journals the name and the status as a number: accepted gives
    // "picker.closed 0", cancelled gives "picker.closed 1".
    ui::ResultCallback recordClose(const std::string& name)
    {
        return [this, name](const Result& result) {
            journal.push_back(name + ".closed " + std::to_string(static_cast<int>(result.status)));
        };
    }
    // The key event starts at a button inside the body, so whoever handles Escape has to catch it
    // on its way up from a descendant. The view must have been created already, since at() throws
    // otherwise.
    void pressEscape(ViewId id)
    {
        dom::Element* target = views.at(id)->document()->GetElementById("press");
        target->DispatchEvent("keydown", {{"key_identifier", int{dom::Input::KI_ESCAPE}}});
    }

    // Start and Training are pages, NotePicker and Message dialogs; About has no document;
    // FretboardReference is unknown to the factory.
    std::map<ViewId, FakeEntry> entries{{ViewId::Start, {ViewKind::Page, "page_a"}},
                                        {ViewId::Training, {ViewKind::Page, "page_b"}},
                                        {ViewId::AudioSettings, {ViewKind::Page, "page_c"}},
                                        {ViewId::NotePicker, {ViewKind::Dialog, "dialog_a"}},
                                        {ViewId::Message, {ViewKind::Dialog, "dialog_b"}}};
    test::ViewHarness harness;
    Journal journal;
    // Last view built for each id, not owned.
    std::map<ViewId, FakeView*> views;
    // Number of times the factory was asked for each id, including requests that came to nothing.
    std::map<ViewId, int> created;
    int quitCount = 0;
    // Declared last and so destroyed first: the views it owns refer to the journal and to
    // documents in the harness's context, and both must still exist at that point.
    ui::ViewManager manager{[this] { ++quitCount; }, [this](ViewId id, ui::Navigator&) { return make(id); }};
};

// Three different requests are queued and looked at before and after a single processPending,
// which has to run all of them.
TEST_F(ViewManagerTest, RequestsOnlyQueueUntilProcessed)
{
    manager.navigate(ViewId::Start, {});
    manager.openDialog(ViewId::Message, {}, {});
    manager.quit();

    EXPECT_TRUE(manager.hasPending());
    // The factory has not even been asked, so queueing a request does not create its view early.
    EXPECT_THAT(created, IsEmpty());
    EXPECT_EQ(manager.currentPage(), nullptr);
    EXPECT_EQ(quitCount, 0);

    manager.processPending();

    EXPECT_FALSE(manager.hasPending());
    EXPECT_EQ(manager.currentPage(), views.at(ViewId::Start));
    ASSERT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(manager.dialogs()[0].view, views.at(ViewId::Message));
    EXPECT_EQ(quitCount, 1);
}

// Start, Training, back to Start and Training again make four shows but two creations, because the
// manager keeps a view after leaving it.
TEST_F(ViewManagerTest, ViewsAreCreatedOnFirstUseAndOnlyOnce)
{
    navigate(ViewId::Start);
    navigate(ViewId::Training);
    manager.back();
    manager.processPending();
    navigate(ViewId::Training);

    EXPECT_EQ(created, (std::map<ViewId, int>{{ViewId::Start, 1}, {ViewId::Training, 1}}));
    for (ViewId id : {ViewId::Start, ViewId::Training}) {
        EXPECT_EQ(views.at(id)->bindCount, 1);
        EXPECT_EQ(views.at(id)->loadCount, 1);
    }
    // Leaving a page hides its document and does not unload it, so both are still in the context.
    EXPECT_EQ(harness.context.GetNumDocuments(), 2);
}

TEST_F(ViewManagerTest, NavigationShowsTheTargetHidesTheOldPageAndGrowsTheHistory)
{
    navigate(ViewId::Start);
    navigate(ViewId::Training, {{"mode", "ear"}});

    FakeView* start = views.at(ViewId::Start);
    FakeView* training = views.at(ViewId::Training);
    EXPECT_EQ(manager.currentPage(), training);
    EXPECT_EQ(manager.currentPageId(), ViewId::Training);
    EXPECT_FALSE(start->document()->IsShown());
    EXPECT_TRUE(training->document()->IsShown());
    EXPECT_FALSE(training->document()->IsModal());
    EXPECT_EQ(training->lastParameters, (dom::Dictionary{{"mode", "ear"}}));
    // The history lists the pages behind the current one; the current page is not part of it.
    EXPECT_THAT(manager.history(), ElementsAre(ViewId::Start));
    // The old page is asked to leave before the new one is shown, so both are never active
    // together.
    EXPECT_THAT(journal, ElementsAre("page_a.show", "page_a.leave", "page_b.show"));
}

// Going to the page that is already current skips the leave question and the history, but still
// delivers the new parameters.
TEST_F(ViewManagerTest, NavigatingToTheCurrentPageOnlyShowsItAgain)
{
    navigate(ViewId::Start);
    navigate(ViewId::Training);
    // Cleared so that the comparison below sees the hooks of the second navigation alone.
    journal.clear();

    navigate(ViewId::Training, {{"again", true}});

    EXPECT_THAT(journal, ElementsAre("page_b.show"));
    EXPECT_EQ(views.at(ViewId::Training)->lastParameters, (dom::Dictionary{{"again", true}}));
    EXPECT_THAT(manager.history(), ElementsAre(ViewId::Start));
}

// The leave question comes first, so a refusal costs nothing: no view is built, no document is
// loaded and the history stays as it was.
TEST_F(ViewManagerTest, APageThatRefusesToLeaveStaysAndTheTargetIsNotCreated)
{
    navigate(ViewId::Start);
    views.at(ViewId::Start)->allowLeave = false;

    navigate(ViewId::Training);

    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_TRUE(views.at(ViewId::Start)->document()->IsShown());
    // Zero here is what shows the order, because a target built before the question would have
    // been counted.
    EXPECT_EQ(created.count(ViewId::Training), 0u);
    EXPECT_THAT(manager.history(), IsEmpty());
}

// Each step back takes the last entry off the history: with [Start, Training] behind
// AudioSettings, one step shows Training and leaves [Start].
TEST_F(ViewManagerTest, BackReturnsToThePreviousPageAndShrinksTheHistory)
{
    navigate(ViewId::Start);
    navigate(ViewId::Training);
    navigate(ViewId::AudioSettings);
    EXPECT_THAT(manager.history(), ElementsAre(ViewId::Start, ViewId::Training));
    journal.clear();

    manager.back();
    manager.processPending();

    EXPECT_EQ(manager.currentPageId(), ViewId::Training);
    // The history keeps ids and not parameters, so a page reached by going back is shown with
    // empty ones.
    EXPECT_TRUE(views.at(ViewId::Training)->lastParameters.empty());
    EXPECT_THAT(manager.history(), ElementsAre(ViewId::Start));
    EXPECT_THAT(journal, ElementsAre("page_c.leave", "page_b.show"));

    // Two steps for one remaining entry: the first goes to Start, the second finds the history
    // empty and has no effect.
    manager.back();
    manager.back();
    manager.processPending();

    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_THAT(manager.history(), IsEmpty());
}

// Covers going back with no page at all, then from a page that refuses to leave.
TEST_F(ViewManagerTest, BackWithoutHistoryOrFromAPageThatRefusesChangesNothing)
{
    manager.back();
    manager.processPending();
    EXPECT_EQ(manager.currentPage(), nullptr);

    navigate(ViewId::Start);
    navigate(ViewId::Training);
    views.at(ViewId::Training)->allowLeave = false;
    manager.back();
    manager.processPending();

    EXPECT_EQ(manager.currentPageId(), ViewId::Training);
    // The entry is still there after the refusal, so a later step back can use it.
    EXPECT_THAT(manager.history(), ElementsAre(ViewId::Start));
}

// A target of the wrong kind and an id without a view end the same way: one warning each, with the
// page, the dialogs and the history untouched.
TEST_F(ViewManagerTest, WrongKindsAndUnknownViewsAreLoggedAndChangeNothing)
{
    navigate(ViewId::Start);
    // Opens and closes a dialog first, so the failures are tried on a manager that has already
    // used its dialog stack. Clearing the log then leaves the warnings of the four bad requests.
    openDialog(ViewId::Message);
    manager.closeDialog({});
    manager.processPending();
    harness.logLines.clear();

    navigate(ViewId::NotePicker);
    navigate(ViewId::FretboardReference);
    openDialog(ViewId::Training, recordClose("training"));
    openDialog(ViewId::FretboardReference);

    // The messages print the id as a number: NotePicker is 4, FretboardReference 5 and Training 1.
    // They come in the order of the requests.
    EXPECT_THAT(harness.problems(),
                ElementsAre("Cannot navigate to view 4: not a page", "Cannot navigate to view 5: not a page",
                            "Cannot open view 1: not a dialog", "Cannot open view 5: not a dialog"));
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    // Being asked to leave does not hide the page by itself; it has to remain visible when the
    // target falls through.
    EXPECT_TRUE(views.at(ViewId::Start)->document()->IsShown());
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_THAT(manager.history(), IsEmpty());
    // The page was asked to leave before the target turned out not to be a page; the dropped
    // dialog callback is never called.
    EXPECT_THAT(journal, testing::Not(testing::Contains(testing::StartsWith("training.closed"))));
}

TEST_F(ViewManagerTest, AMissingDocumentLeavesNoViewAndIsTriedAgain)
{
    navigate(ViewId::Start);
    harness.logLines.clear();
    // The factory now knows the view, but its document was not written by the constructor, so
    // creation gets as far as loading and fails there.
    entries[ViewId::About] = {ViewKind::Page, "page_without_document"};

    navigate(ViewId::About);

    // Looks for one line among several, because the failed navigation adds its own warning after
    // the failed load.
    EXPECT_THAT(harness.problems(),
                testing::Contains("Could not load document 'fixtures/page_without_document.rml'"));
    EXPECT_TRUE(harness.logged("Cannot navigate to view 3: not a page"));
    EXPECT_EQ(manager.findView(ViewId::About), nullptr);
    // A view whose document did not load still gets its destroy hook, so it can release whatever
    // it set up before that.
    EXPECT_THAT(journal, testing::Contains("page_without_document.destroy"));
    // The failed view's model is gone too, so a second attempt can create it.
    EXPECT_FALSE(harness.context.GetDataModel("page_without_document"));

    writeDocument("page_without_document");
    navigate(ViewId::About);

    // Two, because the failed view was thrown away and the factory was asked afresh.
    EXPECT_EQ(created.at(ViewId::About), 2);
    EXPECT_EQ(manager.currentPageId(), ViewId::About);
}

// The model is taken before the view needs it, so creation fails at an earlier step than in the
// test of the missing document.
TEST_F(ViewManagerTest, ATakenModelNameIsLoggedAndTheViewNotCreated)
{
    ASSERT_TRUE(harness.context.CreateDataModel("page_a"));

    navigate(ViewId::Start);

    // The cause is logged first, then the navigation that failed because of it; 0 is the id of
    // Start.
    EXPECT_THAT(harness.problems(),
                ElementsAre("Could not create data model 'page_a'", "Cannot navigate to view 0: not a page"));
    EXPECT_EQ(manager.currentPage(), nullptr);
    EXPECT_EQ(manager.findView(ViewId::Start), nullptr);
    // The model that was there before is not the view's to remove.
    EXPECT_TRUE(harness.context.GetDataModel("page_a"));
}

// Two dialogs are opened over one page and closed one at a time. closeDialog names no dialog, so
// each call ends the one on top.
TEST_F(ViewManagerTest, DialogsStackModalOverThePageAndReturnTheirResult)
{
    navigate(ViewId::Start);
    openDialog(ViewId::NotePicker, recordClose("picker"), {{"title", "Pick"}});
    openDialog(ViewId::Message, recordClose("message"));

    dom::ElementDocument* page = views.at(ViewId::Start)->document();
    dom::ElementDocument* picker = views.at(ViewId::NotePicker)->document();
    dom::ElementDocument* message = views.at(ViewId::Message)->document();
    // Unlike navigation, opening a dialog leaves the page visible beneath it.
    EXPECT_TRUE(page->IsShown());
    EXPECT_TRUE(picker->IsModal());
    EXPECT_TRUE(message->IsModal());
    EXPECT_EQ(views.at(ViewId::NotePicker)->lastParameters, (dom::Dictionary{{"title", "Pick"}}));

    manager.closeDialog({Result::Status::Accepted, {{"selection", "C major"}}});
    manager.processPending();

    EXPECT_FALSE(message->IsShown());
    EXPECT_TRUE(picker->IsShown());
    // The lower dialog has to be modal still once it is on top again, or the page under it would
    // take input.
    EXPECT_TRUE(picker->IsModal());
    ASSERT_EQ(manager.dialogs().size(), 1u);
    // The status prints as 0 for accepted. The picker's callback has not run, as its dialog is
    // still open.
    EXPECT_EQ(journal.back(), "message.closed 0");

    manager.closeDialog({Result::Status::Cancelled, {}});
    manager.processPending();
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_EQ(journal.back(), "picker.closed 1");
    EXPECT_TRUE(page->IsShown());
}

TEST_F(ViewManagerTest, AClosedDialogHandsItsValuesToItsCallback)
{
    navigate(ViewId::Start);
    // Starts out as cancelled with no values, so the checks below cannot pass unless the callback
    // really ran.
    Result received;
    openDialog(ViewId::NotePicker, [&](const Result& result) { received = result; });

    manager.closeDialog({Result::Status::Accepted, {{"selection", "C major"}}});
    manager.processPending();

    EXPECT_EQ(received.status, Result::Status::Accepted);
    EXPECT_EQ(received.values, (dom::Dictionary{{"selection", "C major"}}));
}

// Follows one selection through three roots: 4 goes in, the opener's copy turns to 9 afterwards,
// and 7 comes back out.
TEST_F(ViewManagerTest, ASelectionTravelsByValueIntoADialogAndBackOut)
{
    navigate(ViewId::Start);
    theory::NoteSelection opener;
    opener.root = 4;
    Result received;
    openDialog(
        ViewId::NotePicker, [&](const Result& result) { received = result; }, ui::Parameters(opener));
    // Changed after the dialog was opened, so a dialog that shared the opener's object would now
    // read 9.
    opener.root = 9;
    const auto& shown = views.at(ViewId::NotePicker)->lastSelection;
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->root, 4) << "the dialog got the value as it was when opened";

    // The dialog's selection is copied into the result, and the copy alone is altered on the next
    // line.
    Result accepted{Result::Status::Accepted, {}, *shown};
    accepted.selection->root = 7;
    manager.closeDialog(std::move(accepted));
    manager.processPending();
    ASSERT_TRUE(received.selection.has_value());
    EXPECT_EQ(received.selection->root, 7);

    // A Parameters object made from plain values has to leave the selection unset, so a page can
    // tell that none was given.
    navigate(ViewId::Training, {{"due", true}});
    EXPECT_FALSE(views.at(ViewId::Training)->lastSelection.has_value()) << "plain values carry no selection";
}

// A refused close must neither run the callback nor lose it, since the dialog will still owe its
// opener an answer.
TEST_F(ViewManagerTest, ADialogThatRefusesToCloseKeepsItsCallback)
{
    navigate(ViewId::Start);
    openDialog(ViewId::Message, recordClose("message"));
    views.at(ViewId::Message)->allowLeave = false;

    manager.closeDialog({Result::Status::Accepted, {}});
    manager.processPending();
    EXPECT_EQ(manager.dialogs().size(), 1u);

    views.at(ViewId::Message)->allowLeave = true;
    // The close has to be requested again; allowing it does not revive the earlier request.
    manager.closeDialog({Result::Status::Accepted, {}});
    manager.processPending();
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_EQ(journal.back(), "message.closed 0");
}

// With an empty dialog stack a close request must not fall through to the page beneath and hide
// it.
TEST_F(ViewManagerTest, ClosingWithoutAnOpenDialogDoesNothing)
{
    navigate(ViewId::Start);
    manager.closeDialog({});
    manager.processPending();
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_TRUE(views.at(ViewId::Start)->document()->IsShown());
}

// A second open of a dialog that is already up is ignored as a whole: no show, no new parameters,
// no new callback and no second entry on the stack.
TEST_F(ViewManagerTest, OpeningAnOpenDialogAgainKeepsItsStateAndFirstCallback)
{
    navigate(ViewId::Start);
    openDialog(ViewId::Message, recordClose("first"), {{"text", "first"}});
    journal.clear();

    openDialog(ViewId::Message, recordClose("second"), {{"text", "second"}});

    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(views.at(ViewId::Message)->lastParameters, (dom::Dictionary{{"text", "first"}}));
    EXPECT_EQ(manager.dialogs().size(), 1u);

    manager.closeDialog({});
    manager.processPending();
    // A default result counts as cancelled, hence the 1. The first opener gets the answer and the
    // second gets none.
    EXPECT_THAT(journal, ElementsAre("dialog_b.leave", "first.closed 1"));
}

// Leaving a page unwinds the dialogs over it first, and their openers hear a cancellation.
TEST_F(ViewManagerTest, NavigatingClosesOpenDialogsTopFirstAsCancelledBeforeLeavingThePage)
{
    navigate(ViewId::Start);
    openDialog(ViewId::NotePicker, recordClose("picker"));
    openDialog(ViewId::Message, recordClose("message"));
    journal.clear();

    navigate(ViewId::Training);

    // Each dialog is finished completely, its callback included, before the one below is asked to
    // leave; the page's turn comes after both.
    EXPECT_THAT(journal, ElementsAre("dialog_b.leave", "message.closed 1", "dialog_a.leave",
                                     "picker.closed 1", "page_a.leave", "page_b.show"));
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_EQ(manager.currentPageId(), ViewId::Training);
}

// The refusal of the top dialog ends the navigation at once: the picker below and the page are not
// asked, and the target is not created.
TEST_F(ViewManagerTest, NavigationStopsWhenAnOpenDialogRefusesToClose)
{
    navigate(ViewId::Start);
    openDialog(ViewId::NotePicker, recordClose("picker"));
    openDialog(ViewId::Message, recordClose("message"));
    views.at(ViewId::Message)->allowLeave = false;
    journal.clear();

    navigate(ViewId::Training);

    EXPECT_THAT(journal, ElementsAre("dialog_b.leave"));
    EXPECT_EQ(manager.dialogs().size(), 2u);
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
    EXPECT_EQ(created.count(ViewId::Training), 0u);
}

// The key handler queues a close and does not perform it, so the document is not closed while it
// is still dispatching the event.
TEST_F(ViewManagerTest, EscapeCancelsADialogAtTheNextProcessing)
{
    navigate(ViewId::Start);
    openDialog(ViewId::Message, recordClose("message"));

    pressEscape(ViewId::Message);

    EXPECT_EQ(manager.dialogs().size(), 1u);
    EXPECT_TRUE(manager.hasPending());
    manager.processPending();
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_EQ(journal.back(), "message.closed 1");
}

// DispatchEvent returns false when the event was stopped on its way and true when it ran through,
// which is how the test sees who consumed the key.
TEST_F(ViewManagerTest, EscapeStopsAtTheDialogAndOtherKeysPassThrough)
{
    navigate(ViewId::Start);
    openDialog(ViewId::Message);
    dom::Element* button = views.at(ViewId::Message)->document()->GetElementById("press");

    EXPECT_FALSE(button->DispatchEvent("keydown", {{"key_identifier", int{dom::Input::KI_ESCAPE}}}));
    manager.processPending();
    EXPECT_THAT(manager.dialogs(), IsEmpty());

    // The button pointer from before still works, because closing a dialog keeps its view and
    // document for the next opening.
    openDialog(ViewId::Message);
    EXPECT_TRUE(button->DispatchEvent("keydown", {{"key_identifier", int{dom::Input::KI_RETURN}}}));
    EXPECT_FALSE(manager.hasPending());
}

// Escape belongs to dialogs; on a page it must not queue anything, or it would act as an
// unexpected step back or close.
TEST_F(ViewManagerTest, EscapeOnAPageDoesNothing)
{
    navigate(ViewId::Start);
    pressEscape(ViewId::Start);
    EXPECT_FALSE(manager.hasPending());
}

// The callback of a closing dialog asks for another dialog. One call handles the requests it found
// at its start, so hooks that keep queueing cannot keep it running forever.
TEST_F(ViewManagerTest, RequestsQueuedWhileProcessingWaitForTheNextCall)
{
    navigate(ViewId::Start);
    openDialog(ViewId::NotePicker, [this](const Result&) { manager.openDialog(ViewId::Message, {}, {}); });

    manager.closeDialog({});
    manager.processPending();

    // Between the two calls the old dialog is gone and the new one has not been opened yet.
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_TRUE(manager.hasPending());
    manager.processPending();
    ASSERT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(manager.dialogs()[0].view, views.at(ViewId::Message));
}

TEST_F(ViewManagerTest, ARequestQueuedByOnShowWaitsForTheNextCall)
{
    navigate(ViewId::Start);
    // The first visit is there to create the view, because the action can be set only on an
    // existing one.
    manager.navigate(ViewId::Training, {});
    manager.processPending();
    views.at(ViewId::Training)->onShowAction = [this] { manager.back(); };

    // Training is already current, so this shows it again without adding to the history. The back
    // request made during that show waits, and then finds Start as the single entry.
    navigate(ViewId::Training);
    EXPECT_EQ(manager.currentPageId(), ViewId::Training);
    manager.processPending();
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
}

// The order is fixed: the page first, then the dialogs upwards from the one opened first.
TEST_F(ViewManagerTest, TickReachesThePageThenEachDialogFromTheBottom)
{
    navigate(ViewId::Start);
    openDialog(ViewId::NotePicker);
    openDialog(ViewId::Message);
    journal.clear();

    manager.tick();

    EXPECT_THAT(journal, ElementsAre("page_a.tick", "dialog_a.tick", "dialog_b.tick"));
}

// The handler is told and nothing else happens: the page stays current and teardown is left to
// shutdown.
TEST_F(ViewManagerTest, QuitCallsTheHandlerWithoutAskingThePageToLeave)
{
    navigate(ViewId::Start);
    journal.clear();
    manager.quit();
    manager.processPending();
    EXPECT_EQ(quitCount, 1);
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_EQ(manager.currentPageId(), ViewId::Start);
}

// Shutdown goes straight to destroying, so the journal shows neither a leave nor the dialog's
// close callback.
TEST_F(ViewManagerTest, ShutdownTearsEverythingDownWithoutCallbacksOrLeaving)
{
    navigate(ViewId::Start);
    navigate(ViewId::Training);
    openDialog(ViewId::Message, recordClose("message"));
    // Left in the queue on purpose, to show that shutdown drops requests that are still waiting.
    manager.navigate(ViewId::Start, {});
    journal.clear();

    manager.shutdown();

    // Start is destroyed too although it is hidden, because views are kept from creation until
    // shutdown.
    EXPECT_THAT(journal, ElementsAre("page_a.destroy", "page_b.destroy", "dialog_b.destroy"));
    EXPECT_EQ(manager.currentPage(), nullptr);
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    EXPECT_THAT(manager.history(), IsEmpty());
    EXPECT_FALSE(manager.hasPending());
    EXPECT_EQ(harness.context.GetNumDocuments(), 0);
    // Models live in the context and not in the documents, so they need a check of their own.
    for (const char* model : {"page_a", "page_b", "dialog_b"})
        EXPECT_FALSE(harness.context.GetDataModel(model)) << model;

    // Nothing is left to act on afterwards, and a second shutdown is harmless.
    manager.navigate(ViewId::Start, {});
    manager.processPending();
    manager.shutdown();
    EXPECT_EQ(manager.currentPage(), nullptr);
}

// Covers both ways a view hears events, the listener on an element and the callback in the model,
// and then removes the element under the listener.
TEST_F(ViewManagerTest, ListenersReceiveEventsAndSurviveTheirElementBeingReplaced)
{
    navigate(ViewId::Start);
    dom::ElementDocument* document = views.at(ViewId::Start)->document();
    journal.clear();

    document->GetElementById("inner")->Click();
    document->GetElementById("press")->Click();
    EXPECT_THAT(journal, ElementsAre("page_a.inner", "page_a.press"));

    // The view replaces markup that held an element it listens to; teardown must not touch it.
    document->GetElementById("box")->SetInnerRML("<span id='inner'>new</span>");
    // The new span has the same id but was never passed to listen. A listener belongs to the
    // element and not to the id, so the click goes unrecorded.
    journal.clear();
    document->GetElementById("inner")->Click();
    EXPECT_THAT(journal, IsEmpty());
    manager.shutdown();
}

// The label is changed behind the model's back, and showing the page again has to bring it to the
// screen.
TEST_F(ViewManagerTest, ShowingAPageMarksItsModelForRendering)
{
    navigate(ViewId::Start);
    EXPECT_EQ(harness.pageText("fixtures/page_a.rml", "label"), "fake");

    views.at(ViewId::Start)->label = "changed";
    // The fake view does not announce the change itself, so the new text can appear only if being
    // shown refreshes the model.
    navigate(ViewId::Start);

    EXPECT_EQ(harness.pageText("fixtures/page_a.rml", "label"), "changed");
}

} // namespace
