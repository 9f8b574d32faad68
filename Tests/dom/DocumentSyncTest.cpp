/*
 * Checks what the page receives from the C++ tree: when a batch goes out, how edits to classes,
 * attributes, styles and markup are mirrored, and what is held back. Edits gather in the tree
 * until context.Render() sends them together, or returns -1 if there is nothing to send. The tests
 * then read the page mirror kept by the recording renderer, mostly after renderAndCompare() has
 * matched it against the tree. The last test feeds bad document paths to a context of its own.
 */
#include "PanelFixture.h"

using DocumentSyncTest = PanelFixture;

TEST_F(DocumentSyncTest, OneBatchPerRenderAndNoneWhenNothingChanged)
{
    // The fixture has already rendered, so batches are counted relative to this number and not
    // from zero.
    std::size_t before = renderer.batches().size();
    EXPECT_EQ(context.Render(), -1);
    EXPECT_EQ(renderer.batches().size(), before);

    // Four edits on three elements, two of them to the same class list, must still leave in a
    // single batch.
    byId("list")->SetClass("x", true);
    byId("list")->SetClass("y", true);
    byId("item")->SetInnerRML("<b>two</b>");
    byId("start")->SetProperty("width", "75dp");
    const std::int64_t sent = context.Render();
    ASSERT_EQ(renderer.batches().size(), before + 1);
    EXPECT_EQ(renderer.batches().back()["seq"].get<std::int64_t>(), sent);
    // before is the old count, so before - 1 is the last batch sent earlier. Sequence numbers have
    // to grow, but the test does not ask for steps of one.
    EXPECT_GT(sent, renderer.batches()[before - 1]["seq"].get<std::int64_t>());
}

TEST_F(DocumentSyncTest, PageMirrorsTheTreeThroughEveryKindOfChange)
{
    dom::Element* list = byId("list");
    list->SetClass("open", true);
    list->SetClass("a", false);
    list->SetAttribute("data-fret", "7");
    // Without its id the element can no longer be looked up by name, so the rest of the test uses
    // the pointer and the uid.
    list->RemoveAttribute("id");
    list->SetProperty("width", "84dp");
    list->RemoveProperty("margin-left");
    byId("chips")->SetInnerRML("<div id='c1' class='chip'>x</div><div id='c2'>y</div>");
    byId("c1")->SetClass("root", true); // new element changed in the same pass
    byId("c2")->SetInnerRML("<span>z</span>");
    renderAndCompare();

    byId("chips")->SetInnerRML("");
    // SetText takes plain text, not markup: the entities are not decoded, and the page shows them
    // literally.
    byId("item")->GetChild(0)->SetText("&lt;kept&gt;");
    renderAndCompare();
    EXPECT_EQ(renderer.page().textOf(renderer.page().node(byId("item")->uid())), "&lt;kept&gt;");
    // The style started as "width: 12px; margin-left: 4px". The width was replaced, with dp turned
    // into px, and the margin was removed.
    EXPECT_EQ(renderer.page().node(list->uid())->attributes.at("style"), "width: 84px");
}

TEST_F(DocumentSyncTest, PageNeverGetsHandlersBindingsOrForeignUrls)
{
    const auto* list = onPage("list");
    // Clicks and bindings are handled in C++, so the page's copy of an element carries neither the
    // handler nor the binding attributes.
    EXPECT_FALSE(list->attributes.count("onclick"));
    EXPECT_EQ(list->attributes.at("class"), "a b list");
    EXPECT_EQ(list->attributes.at("style"), "width: 12px; margin-left: 4px");
    EXPECT_FALSE(onPage("round")->attributes.count("data-class-paused"));
    EXPECT_FALSE(onPage("start")->attributes.count("data-event-click"));
    EXPECT_EQ(onPage("logo")->attributes.at("src"), "fretquill://app/images/logo.png");
    // A link that is refused leaves no src attribute at all, not an empty one.
    EXPECT_FALSE(onPage("remote")->attributes.count("src"));
    EXPECT_EQ(renderer.page().document("panel.rml")->styleSheets,
              std::vector<std::string>{"fretquill://app/panel.rcss"})
        << "a sheet above the asset root is dropped";
    EXPECT_TRUE(loggedContaining("outside the assets"));

    // The same filter has to apply to attributes set from code after loading. The logo had a valid
    // src before, so the refused value must also clear the old one from the page.
    byId("list")->SetAttribute("onmouseover", "steal()");
    byId("logo")->SetAttribute("src", "file:///etc/passwd");
    renderAndCompare();
    EXPECT_FALSE(onPage("list")->attributes.count("onmouseover"));
    EXPECT_FALSE(onPage("logo")->attributes.count("src"));
}

TEST_F(DocumentSyncTest, MalformedInnerMarkupIsShownAsText)
{
    byId("chips")->SetInnerRML("a < b & <i>");
    renderAndCompare();
    // Nothing of the string is parsed when it is not well-formed: it becomes one text node,
    // including the parts that look like tags.
    EXPECT_EQ(byId("chips")->GetNumChildren(), 1);
    EXPECT_EQ(renderer.page().textOf(onPage("chips")), "a < b & <i>");
    EXPECT_TRUE(loggedContaining("not well-formed"));
}

TEST_F(DocumentSyncTest, ClosedDocumentLeavesThePage)
{
    dom::ElementDocument* dialog = context.LoadDocument("dialog.rml");
    dialog->Show();
    renderAndCompare();
    ASSERT_NE(renderer.page().document("dialog.rml"), nullptr);
    // The uid is read before Close(), because the element must not be used afterwards. The number
    // stays usable for asking whether anything still answers to it.
    std::uint32_t ok = dialog->GetElementById("ok")->uid();
    dialog->Close();
    // The C++ side forgets the element at once, while the page is checked only after the next
    // render.
    EXPECT_EQ(context.elementByUid(ok), nullptr);
    renderAndCompare();
    EXPECT_EQ(renderer.page().document("dialog.rml"), nullptr);
    EXPECT_EQ(renderer.page().node(ok), nullptr);
}

TEST_F(DocumentSyncTest, InnerMarkupRoundTripsEscaped)
{
    byId("chips")->SetInnerRML("<div class='chip' data-degree='3'>A&amp;B &lt;x&gt;</div>");
    // The output is written afresh rather than kept from the source: double quotes replace single
    // ones, and class moves behind data-degree.
    EXPECT_EQ(byId("chips")->GetInnerRML(), "<div data-degree=\"3\" class=\"chip\">A&amp;B &lt;x&gt;</div>");
    // Text nodes hold the decoded characters; escaping is applied again when the markup is read
    // back.
    EXPECT_EQ(byId("chips")->GetChild(0)->GetChild(0)->GetText(), "A&B <x>");
}

// Charts are inline SVG: the page gets its tags, camel-case attributes and texts as written, so
// bridge.js can make them in the SVG namespace.
TEST_F(DocumentSyncTest, InlineSvgReachesThePageAsWritten)
{
    byId("chips")->SetInnerRML(
        "<svg id='chart' viewBox='0 0 100 40' preserveAspectRatio='none'>"
        "<polyline class='series' points='0,40 50,20'/><circle id='dot' cx='50' cy='20' r='3'/>"
        "<text x='0' y='10' text-anchor='start'>100%</text></svg>");
    renderAndCompare();
    const auto* chart = onPage("chart");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->tag, "svg");
    EXPECT_EQ(chart->attributes.at("viewBox"), "0 0 100 40");
    EXPECT_EQ(chart->attributes.at("preserveAspectRatio"), "none");
    // Stops the test here if children are missing, since the checks below index up to children[2].
    ASSERT_EQ(chart->children.size(), 3u);
    EXPECT_EQ(chart->children[0]->tag, "polyline");
    EXPECT_EQ(chart->children[0]->attributes.at("points"), "0,40 50,20");
    EXPECT_EQ(onPage("dot")->attributes.at("r"), "3");
    EXPECT_EQ(chart->children[2]->attributes.at("text-anchor"), "start");
    EXPECT_EQ(renderer.page().textOf(chart->children[2]), "100%");
}

TEST(DocumentLoading, MissingOrBrokenDocumentsYieldNothingAndALogLine)
{
    dom::DirectoryFileInterface files(std::string(FRETQUILL_SOURCE_DIR) + "/Tests/dom/fixtures");
    dom::RecordingRenderer renderer;
    std::vector<std::string> lines;
    dom::Log log([&](dom::Log::Type, const std::string& text) { lines.push_back(text); });
    dom::Context context("main", files, renderer, log);
    // "." is the fixtures folder itself.
    for (const char* path : {"missing.rml", "broken.rml", "nobody.rml", "../dom/fixtures/dialog.rml", "."}) {
        // The log is emptied for each path, so the count below shows that every failure gives
        // exactly one line.
        lines.clear();
        // The path starting with "../" leads back to a file that exists, and still yields nothing
        // because it climbs out of the folder first.
        EXPECT_EQ(context.LoadDocument(path), nullptr) << path;
        EXPECT_EQ(lines.size(), 1u) << path;
    }
    EXPECT_EQ(context.GetNumDocuments(), 0);
}
