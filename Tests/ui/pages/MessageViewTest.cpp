/*
 * Drives the message dialog through a real ui::ViewManager and compares what was asked for with
 * what the document and the page show. Each test goes through open() or openDialog() with a
 * parameter dictionary. Requests to navigate, open or close take effect in processPending(), so a
 * test calls it before looking at the outcome. The result callback passed by open() appends each
 * status to `statuses`, in closing order.
 */
#include "ViewHarness.h"
#include "dom/ElementDocument.h"
#include "dom/Event.h"
#include "dom/Input.h"
#include "ui/framework/ViewManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::IsEmpty;
using ui::Result;
using ui::ViewId;

namespace {

class MessageViewTest : public testing::Test {
protected:
    MessageViewTest()
    {
        manager.setContext(&harness.context);
        manager.navigate(ViewId::Start, {});
        manager.processPending();
    }

    void open(dom::Dictionary parameters)
    {
        manager.openDialog(ViewId::Message, std::move(parameters),
                           [this](const Result& result) { statuses.push_back(result.status); });
        manager.processPending();
    }
    // The view is still found once the dialog has closed, which is what lets a test ask a closed
    // dialog whether IsShown() is false.
    dom::ElementDocument* dialog() const { return manager.findView(ViewId::Message)->document(); }
    std::string text(const std::string& id) { return harness.pageText("ui/message.rml", id); }

    // Declared before `manager` because harness.root goes into the manager's initializer, and
    // because members are destroyed in reverse order: the manager goes first, while the context it
    // was given still exists.
    test::ViewHarness harness;
    std::vector<ui::Result::Status> statuses;
    ui::ViewManager manager{nullptr, [] {}, {harness.root, {}}};
};

TEST_F(MessageViewTest, ShowsTitleAndTextWithLineBreaksAndMarkupCharactersAsWritten)
{
    open({{"title", "Fretquill"}, {"text", "No SoundFont.\n\nNo audio <device> & no \"input\"."}});

    EXPECT_THAT(harness.problems(), IsEmpty());
    EXPECT_TRUE(dialog()->IsShown());
    EXPECT_TRUE(dialog()->IsModal());
    EXPECT_EQ(text("message-title"), "Fretquill");
    EXPECT_EQ(text("message-text"), "No SoundFont.\n\nNo audio <device> & no \"input\".");
    EXPECT_FALSE(harness.pageHasClass("ui/message.rml", "message-text", "mono"));
}

TEST_F(MessageViewTest, NoParametersShowAnEmptyMessageWithoutTitle)
{
    // Fills all three parameters first, so that the empty opening below shows that earlier values
    // are reset and not left over.
    open({{"title", "old"}, {"text", "old"}, {"mono", true}});
    manager.closeDialog({});
    manager.processPending();

    open({});

    EXPECT_EQ(text("message-text"), "");
    EXPECT_FALSE(harness.pageHasClass("ui/message.rml", "message-text", "mono"));
    harness.context.Update();
    EXPECT_FALSE(dialog()->GetElementById("message-title")->IsVisible());
}

TEST_F(MessageViewTest, ParametersOfOtherKindsAreConverted)
{
    open({{"title", 42}, {"text", true}, {"mono", 1}});

    EXPECT_EQ(text("message-title"), "42");
    EXPECT_TRUE(harness.pageHasClass("ui/message.rml", "message-text", "mono"));
}

TEST_F(MessageViewTest, CloseAcceptsAndEscapeCancels)
{
    open({{"text", "one"}});
    dialog()->GetElementById("close")->Click();
    manager.processPending();

    open({{"text", "two"}});
    // The key event starts at the button, where the focus is while the dialog is open, and still
    // has to cancel the dialog.
    dialog()->GetElementById("close")->DispatchEvent("keydown",
                                                     {{"key_identifier", int{dom::Input::KI_ESCAPE}}});
    manager.processPending();

    EXPECT_EQ(statuses, (std::vector<Result::Status>{Result::Status::Accepted, Result::Status::Cancelled}));
    EXPECT_FALSE(dialog()->IsShown());
    EXPECT_TRUE(manager.currentPage()->document()->IsShown());
}

TEST_F(MessageViewTest, ASecondOpenBeforeProcessingKeepsTheFirstText)
{
    // Both requests are pending when processPending() runs. They name the same view, so one dialog
    // results and the later parameters are dropped.
    manager.openDialog(ViewId::Message, {{"text", "first"}}, {});
    manager.openDialog(ViewId::Message, {{"text", "second"}}, {});
    manager.processPending();

    EXPECT_EQ(manager.dialogs().size(), 1u);
    EXPECT_EQ(text("message-text"), "first");
}

TEST_F(MessageViewTest, TheCloseButtonHasTheFocus)
{
    open({{"text", "focus"}});
    harness.context.Render();
    dom::Element* focused = harness.context.GetFocusElement();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->GetId(), "close");
}

TEST_F(MessageViewTest, ShutdownWithTheDialogOpenNeverCallsItsCallback)
{
    open({{"text", "bye"}});
    // No close is requested here: shutdown() takes the dialog's document away without reporting a
    // status.
    manager.shutdown();
    EXPECT_THAT(statuses, IsEmpty());
    EXPECT_EQ(harness.context.GetNumDocuments(), 0);
}

} // namespace

namespace {

// Advice that names a page offers a button to it; going there closes the dialog as cancelled.
TEST_F(MessageViewTest, AnActionButtonGoesToItsPageAndOnlyWhenGiven)
{
    open({{"text", "No audio device could be opened."}});
    harness.context.Render();
    EXPECT_FALSE(dialog()->GetElementById("message-action")->IsVisible());
    manager.closeDialog({});
    manager.processPending();

    // The target page travels as the integer value of its ViewId, next to the button's label.
    open({{"text", "No audio device could be opened."},
          {"action_text", "Audio settings"},
          {"action_view", static_cast<int>(ViewId::About)}});
    EXPECT_EQ(text("message-action"), "Audio settings");
    dialog()->GetElementById("message-action")->Click();
    manager.processPending();
    EXPECT_EQ(manager.currentPageId(), ViewId::About);
    EXPECT_THAT(manager.dialogs(), IsEmpty());
    // The closeDialog() above has already added a status, so only the last entry belongs to the
    // button.
    EXPECT_EQ(statuses.back(), Result::Status::Cancelled);
}

} // namespace
