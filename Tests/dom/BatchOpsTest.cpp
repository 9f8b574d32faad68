#include "dom/BatchOps.h"

#include "PanelFixture.h"

#include <fstream>
#include <gmock/gmock.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPageFolder = std::string(FRETQUILL_SOURCE_DIR) + "/Source/dom/page/";

std::string contentsOf(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first word of every line of batch-ops.txt that is not a comment, in the file's order.
std::vector<std::string> listedInOrder()
{
    std::vector<std::string> names;
    std::istringstream lines(contentsOf(kPageFolder + "batch-ops.txt"));
    for (std::string line; std::getline(lines, line);) {
        std::smatch name;
        if (std::regex_search(line, name, std::regex("^([a-z]+)\\b"))) {
            names.push_back(name[1]);
        }
    }
    return names;
}

std::set<std::string> listedOps()
{
    const std::vector<std::string> names = listedInOrder();
    return {names.begin(), names.end()};
}

} // namespace

TEST(BatchOps, TheGeneratedNamesAreTheListsInItsOrder)
{
    EXPECT_EQ(std::vector<std::string>(dom::kBatchOpNames.begin(), dom::kBatchOpNames.end()),
              listedInOrder());
    EXPECT_STREQ(dom::batchOpName(dom::BatchOp::Reset), "reset");
    EXPECT_EQ(dom::batchOpNamed("documents"), dom::BatchOp::Documents);
    EXPECT_EQ(dom::batchOpNamed("Documents"), std::nullopt);
    EXPECT_EQ(dom::batchOpNamed(""), std::nullopt);
}

// bridge.js cannot include the generated names, so its applyOp is read: each case it handles
// must be listed, and each listed operation handled.
TEST(BatchOps, ThePageScriptAppliesExactlyTheListedOperations)
{
    const std::string script = contentsOf(kPageFolder + "bridge.js");
    const auto begin = script.find("function applyOp(op)");
    const auto end = script.find("\n    function ", begin + 1);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string applyOp = script.substr(begin, end - begin);

    std::set<std::string> handled;
    const std::regex label("case '([A-Za-z]+)':");
    for (auto it = std::sregex_iterator(applyOp.begin(), applyOp.end(), label); it != std::sregex_iterator();
         ++it) {
        handled.insert((*it)[1]);
    }
    EXPECT_EQ(handled, listedOps());
    EXPECT_NE(applyOp.find("throw new Error('unknown op '"), std::string::npos)
        << "an operation not handled is reported, not ignored";
}

using BatchOpsWritten = PanelFixture;

// One pass through every kind of change: the document layer writes each listed operation and no
// other, and the tests' mirror applies all of them (renderAndCompare fails on a skipped one; an
// operation it lacks does not compile, its switch has no default).
TEST_F(BatchOpsWritten, EveryListedOperationIsWrittenAndMirroredAndNoOther)
{
    context.LoadFontFace("fonts/Inter-700.ttf", "Inter", 700, "normal", false);
    byId("list")->SetClass("open", true);
    byId("list")->SetAttribute("data-fret", "7");
    byId("list")->SetProperty("width", "84dp");
    byId("chips")->SetInnerRML("<div id='c1'>x</div>");
    byId("item")->GetChild(0)->SetText("two");
    byId("list")->SetScrollLeft(30);
    dynamic_cast<dom::ElementFormControlInput*>(byId("name"))->SetValue("typed");
    dom::ElementDocument* dialog = context.LoadDocument("dialog.rml");
    dialog->Show();
    renderAndCompare();
    byId("start")->Focus();
    dialog->Close();
    renderAndCompare();

    std::set<std::string> written;
    for (const auto& batch : renderer.batches()) {
        for (const auto& op : batch.at("ops")) {
            written.insert(op.at("op").get<std::string>());
        }
    }
    EXPECT_EQ(written, listedOps());
    EXPECT_EQ(renderer.page().skippedOps(), 0);
}

TEST(BatchOps, TheMirrorSkipsAnOperationTheListLacks)
{
    dom::PageMirror page;
    page.apply({{"seq", 1}, {"ops", {{{"op", "reset"}}, {{"op", "blink"}, {"n", 1}}}}});
    EXPECT_EQ(page.skippedOps(), 1);
}
