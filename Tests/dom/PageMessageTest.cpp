/*
 * Feeds JSON messages, as the page would send them, into the context and checks which ones reach
 * the documents' listeners and which are refused. A test registers a Counter, sends messages
 * through handlePageMessage or send, and compares the return values with the count. Tests that
 * look at the page's side call renderAndCompare first, since the mirror in renderer.page() follows
 * rendered batches and not the documents directly.
 */
#include "PanelFixture.h"
#include "dom/EventListener.h"

namespace {

// Counts events whatever their type, so one instance can watch several types. It is registered by
// address and has to be unregistered before it goes out of scope.
class Counter : public dom::EventListener {
public:
    void ProcessEvent(dom::Event&) override { ++count; }
    int count = 0;
};

} // namespace

using PageMessageTest = PanelFixture;

TEST_F(PageMessageTest, MalformedMessagesAreDroppedAndLogged)
{
    Counter counter;
    for (const char* type : {"click", "change", "keydown", "mousescroll", "scroll"})
        document->AddEventListener(type, &counter);
    // Real uids, so that a message below fails for its one wrong field and not for an unknown
    // node. They are strings because they are spliced into raw JSON text.
    const std::string start = std::to_string(byId("start")->uid());
    const std::string root = std::to_string(byId("root")->uid());
    const std::string play = std::to_string(byId("play")->uid());
    // Raw text, because several cases are not valid JSON at all. The last one is a well-formed
    // click on a real node that differs from a good one just by its pad of 70000 characters.
    const std::string messages[] = {
        "",
        "not json",
        "[1,2]",
        "{\"type\":\"click\"",
        "{\"n\":" + start + "}",
        "{\"type\":7,\"n\":" + start + "}",
        "{\"type\":\"explode\",\"n\":" + start + "}",
        "{\"type\":\"click\",\"n\":999999}",
        "{\"type\":\"click\",\"n\":-1}",
        "{\"type\":\"click\",\"n\":\"" + start + "\"}",
        "{\"type\":\"click\",\"n\":" + start + ",\"shift\":\"yes\"}",
        "{\"type\":\"click\",\"n\":" + start + ",\"button\":1e300}",
        "{\"type\":\"change\",\"n\":" + start + ",\"value\":\"x\"}",
        "{\"type\":\"change\",\"n\":" + root + ",\"index\":3}",
        "{\"type\":\"change\",\"n\":" + root + ",\"index\":\"1\"}",
        "{\"type\":\"change\",\"n\":" + play + ",\"checked\":1}",
        "{\"type\":\"wheel\",\"n\":" + start + ",\"dx\":0}",
        "{\"type\":\"scroll\",\"n\":" + start + ",\"left\":null,\"top\":0}",
        "{\"type\":\"keydown\",\"code\":\"KeyA\"}",
        "{\"type\":\"applied\",\"seq\":\"x\",\"shown\":[]}",
        "{\"type\":\"click\",\"n\":" + start + ",\"pad\":\"" + std::string(70000, 'x') + "\"}",
    };
    for (const auto& message : messages) {
        // Counted afresh for each message, so the check for exactly one more line catches a silent
        // drop as well as double logging.
        std::size_t logLines = logged.size();
        // Cutting the text to 80 characters keeps the 70000-character message out of the failure
        // output.
        EXPECT_FALSE(context.handlePageMessage(message)) << message.substr(0, 80);
        EXPECT_EQ(logged.size(), logLines + 1) << message.substr(0, 80);
    }
    EXPECT_EQ(counter.count, 0);
    // A refused message could still have changed something before it was refused, so the select
    // and the bound field are checked too.
    EXPECT_EQ(dynamic_cast<dom::ElementFormControlSelect*>(byId("root"))->GetSelection(), 1);
    EXPECT_FALSE(playNote);
    for (const char* type : {"click", "change", "keydown", "mousescroll", "scroll"})
        document->RemoveEventListener(type, &counter);
}

TEST_F(PageMessageTest, HiddenOrBlockedDocumentsReceiveNoInput)
{
    dom::ElementDocument* dialog = context.LoadDocument("dialog.rml");
    ASSERT_NE(dialog, nullptr);
    Counter counter;
    document->AddEventListener("click", &counter);
    dialog->AddEventListener("click", &counter);

    EXPECT_FALSE(send({{"type", "click"}, {"n", dialog->GetElementById("ok")->uid()}})) << "not shown yet";
    dialog->Show(dom::ModalFlag::Modal);
    // Showing the dialog changes the documents; the mirror read below learns of it through this
    // render.
    renderAndCompare();
    EXPECT_FALSE(send({{"type", "click"}, {"n", byId("start")->uid()}})) << "below a modal document";
    EXPECT_TRUE(send({{"type", "click"}, {"n", dialog->GetElementById("ok")->uid()}}));
    // Three clicks were sent so far and one was accepted, so a count of 2 or 3 would mean that a
    // refused click was still delivered.
    EXPECT_EQ(counter.count, 1);

    const auto& documents = renderer.page().documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents.back().source, "dialog.rml") << "shown last, on top";
    EXPECT_TRUE(renderer.page().document("panel.rml")->inert);
    EXPECT_EQ(renderer.page().focus(), dialog->GetElementById("ok")->uid()) << "autofocus";

    dialog->Hide();
    renderAndCompare();
    // Hiding the modal dialog has to lift the block again, on the page as well as for the click
    // that follows.
    EXPECT_FALSE(renderer.page().document("panel.rml")->inert);
    EXPECT_TRUE(send({{"type", "click"}, {"n", byId("start")->uid()}}));
    document->RemoveEventListener("click", &counter);
    dialog->RemoveEventListener("click", &counter);
}

TEST_F(PageMessageTest, KeyWithoutFocusedElementGoesToTheTopDocument)
{
    dom::ElementDocument* dialog = context.LoadDocument("dialog.rml");
    // Without FocusFlag::None the dialog could focus an element of its own, as the autofocus check
    // above shows, and the key would have a target.
    dialog->Show(dom::ModalFlag::Modal, dom::FocusFlag::None);
    Counter onDialog;
    dialog->AddEventListener("keydown", &onDialog);
    EXPECT_TRUE(send({{"type", "keydown"}, {"key", "Escape"}}));
    EXPECT_EQ(onDialog.count, 1);
    dialog->RemoveEventListener("keydown", &onDialog);
}

TEST_F(PageMessageTest, ReadyMessageMakesTheNextBatchRebuildThePage)
{
    // A font and a scroll offset are set before the first render, so the page already has both
    // when it reports ready, and the rebuild has to send them a second time.
    context.LoadFontFace("fonts/Inter-700.ttf", "Inter", 700, "normal", false);
    byId("list")->SetScrollLeft(30);
    renderAndCompare();
    ASSERT_TRUE(send({{"type", "ready"}}));
    EXPECT_TRUE(context.pageReport().ready);
    renderAndCompare();
    const auto& ops = renderer.batches().back()["ops"];
    // The reset has to be the first operation, or it would wipe what the same batch has just
    // built.
    EXPECT_EQ(ops[0]["op"], "reset");
    EXPECT_EQ(renderer.page().fonts().size(), 1u) << "fonts are sent again";
    EXPECT_EQ(renderer.page().node(byId("list")->uid())->scrollLeft, 30) << "scroll offsets too";
    EXPECT_TRUE(renderer.page().document("panel.rml")->shown);

    ASSERT_TRUE(send({{"type", "applied"}, {"seq", 7}, {"shown", {"panel.rml"}}}));
    // The number is reported as the message gave it.
    EXPECT_EQ(context.pageReport().appliedBatch, 7);
    EXPECT_EQ(context.pageReport().shownDocuments, std::vector<std::string>{"panel.rml"});
}
