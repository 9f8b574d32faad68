/*
 * Checks data binding in both directions between C++ variables and the page. The fixture tests
 * start from a panel document that is already rendered, change a variable or send a page message,
 * and then call renderAndCompare() to render and match the page mirror against the C++ tree. A
 * variable changed in C++ shows up only after it is marked dirty on the model handle, while a
 * change message from the page writes the variable itself. The last test builds its own context,
 * because it needs a model whose name differs from the one the document asks for.
 */
#include "PanelFixture.h"

using dom::Variant;

using BindingTest = PanelFixture;

TEST_F(BindingTest, DocumentShowsBoundValuesOnItsFirstBatch)
{
    EXPECT_EQ(renderer.page().textOf(onPage("title")), "Hello (3)");
    EXPECT_FALSE(onPage("setup")->attributes.count("data-fq-hidden"));
    // setup and round are hidden by different conditions, which end in different page attributes:
    // data-fq-hidden for the one, data-fq-invisible for the other.
    EXPECT_TRUE(onPage("round")->attributes.count("data-fq-invisible"));
    EXPECT_EQ(onPage("round")->attributes.at("title"), "Play this note");
    EXPECT_EQ(onPage("round")->attributes.at("style"), "width: 40px");
    EXPECT_TRUE(onPage("mode-ear")->checked);
    EXPECT_FALSE(onPage("mode-board")->checked);
    EXPECT_EQ(onPage("root")->selection, 1); // root 2 is the option with value "2"
    EXPECT_EQ(onPage("name")->value, "Hello");
}

TEST_F(BindingTest, OnlyVariablesMarkedDirtyReachTheDocument)
{
    title = "Changed";
    paused = true;
    // Nothing watches the variables themselves. Both have changed by now, but only the bindings
    // that read paused are due in the next render.
    handle.DirtyVariable("paused");
    renderAndCompare();
    EXPECT_TRUE(byId("round")->IsClassSet("paused"));
    EXPECT_EQ(renderer.page().textOf(onPage("title")), "Hello (3)") << "title was not marked dirty";

    handle.DirtyAllVariables();
    renderAndCompare();
    EXPECT_EQ(renderer.page().textOf(onPage("title")), "Changed (3)");
}

TEST_F(BindingTest, ConditionsFollowTheirExpressions)
{
    // One variable drives both conditions, so a single render must hide setup and reveal round.
    phase = "round";
    handle.DirtyVariable("phase");
    renderAndCompare();
    EXPECT_FALSE(byId("setup")->IsVisible());
    EXPECT_TRUE(byId("round")->IsVisible());
    EXPECT_TRUE(onPage("setup")->attributes.count("data-fq-hidden"));
    EXPECT_FALSE(onPage("round")->attributes.count("data-fq-invisible"));
    EXPECT_FALSE(byId("play")->IsVisible()) << "hidden with its parent";
}

TEST_F(BindingTest, CheckboxFromThePageWritesItsBoolAndUpdatesOtherBindings)
{
    // The message alone writes playNote, before any render. The variable is also left dirty, so
    // that other bindings that read it follow in the next render.
    ASSERT_TRUE(send({{"type", "change"}, {"n", byId("play")->uid()}, {"checked", true}}));
    EXPECT_TRUE(playNote);
    EXPECT_TRUE(handle.IsVariableDirty("play_note"));
    std::size_t before = renderer.batches().size();
    renderAndCompare();
    // The page already shows the box checked: nothing is sent back.
    EXPECT_EQ(renderer.batches().size(), before);
}

TEST_F(BindingTest, RadioFromThePageWritesItsValueAndUnchecksItsGroup)
{
    // The message says only that the button is checked. The text written to mode comes from the
    // radio element on the C++ side.
    ASSERT_TRUE(send({{"type", "change"}, {"n", byId("mode-board")->uid()}, {"checked", true}}));
    EXPECT_EQ(mode, "fretboard");
    auto* ear = dynamic_cast<dom::ElementFormControlInput*>(byId("mode-ear"));
    // The group is already consistent in the C++ tree before the render; the page mirror is
    // compared after it.
    EXPECT_FALSE(ear->IsChecked());
    renderAndCompare();
    EXPECT_FALSE(onPage("mode-ear")->checked);
    EXPECT_TRUE(onPage("mode-board")->checked);
}

TEST_F(BindingTest, SelectValueConvertsIntoAnIntegerField)
{
    // The page sends an option index, but the option's value is what gets bound: index 2 holds
    // "4", which is converted to the integer 4.
    ASSERT_TRUE(send({{"type", "change"}, {"n", byId("root")->uid()}, {"index", 2}}));
    EXPECT_EQ(root, 4);
    // The way back: the integer picks the option, so the selection must move from index 2 to index
    // 0.
    root = 0;
    handle.DirtyVariable("root");
    renderAndCompare();
    EXPECT_EQ(onPage("root")->selection, 0);
}

TEST_F(BindingTest, TextInputWritesItsStringBack)
{
    // The input and the title text are both bound to the same string, so typing into one changes
    // the other after a render.
    ASSERT_TRUE(send({{"type", "change"}, {"n", byId("name")->uid()}, {"value", "Typed <b>"}}));
    EXPECT_EQ(title, "Typed <b>");
    renderAndCompare();
    EXPECT_EQ(renderer.page().textOf(onPage("title")), "Typed <b> (3)") << "text, never markup";
}

TEST_F(BindingTest, DataEventCallsTheCallbackWithEvaluatedArguments)
{
    byId("start")->Click();
    EXPECT_EQ(starts, 1);

    paused = true; // arguments are read when the event happens, dirty or not
    ASSERT_TRUE(send({{"type", "click"}, {"n", byId("inner")->uid()}}));
    // This has to be an ASSERT, since the indexed reads below would run past the end of a shorter
    // list.
    ASSERT_EQ(labelArguments.size(), 3u);
    EXPECT_EQ(labelArguments[0], Variant("notes"));
    EXPECT_EQ(labelArguments[1].Get<int>(), 3);
    EXPECT_EQ(labelArguments[2], Variant(false));
    EXPECT_EQ(labelTarget, byId("inner")) << "the target is where the click happened";
}

TEST_F(BindingTest, InsertedMarkupBindsLikeTheDocument)
{
    // This markup arrives after the document was loaded, so its class binding has to be set up by
    // SetInnerRML itself.
    byId("chips")->SetInnerRML("<div class='chip' id='chip-0' data-degree='0'><div class='chip-main'>1</div>"
                               "<div class='chip-sub' data-class-d-none='paused'></div></div>");
    renderAndCompare();
    // The inner divs are written with no space between them, so index 1 is the chip-sub element.
    dom::Element* sub = byId("chip-0")->GetChild(1);
    EXPECT_FALSE(sub->IsClassSet("d-none"));

    paused = true;
    handle.DirtyVariable("paused");
    renderAndCompare();
    EXPECT_TRUE(sub->IsClassSet("d-none"));
    // The fallback is -1 because the expected value is 0: a missing attribute could not pass as a
    // match.
    EXPECT_EQ(byId("chip-0")->GetAttribute<int>("data-degree", -1), 0);
}

TEST_F(BindingTest, BindingsToUnknownVariablesAreLogged)
{
    EXPECT_FALSE(loggedContaining("does not bind")) << "the fixture uses only bound names";
    // The expression mixes an unknown name with a bound one, and only the unknown one may be
    // reported. The check needs no render, because the lines are logged while the markup is set.
    byId("chips")->SetInnerRML("<p data-class-x='pased || paused'>{{titel}}</p>");
    EXPECT_TRUE(loggedContaining("reads 'pased'"));
    EXPECT_TRUE(loggedContaining("reads 'titel'"));
    EXPECT_FALSE(loggedContaining("reads 'paused'"));
}

TEST_F(BindingTest, ReplacedMarkupDropsItsBindings)
{
    byId("chips")->SetInnerRML("<span data-class-on='paused'>a</span>");
    renderAndCompare();
    byId("chips")->SetInnerRML("<span id='plain'>b</span>");
    paused = true;
    // Marking everything dirty makes a binding left over from the removed span due as well, so it
    // would have its chance to run here.
    handle.DirtyAllVariables();
    renderAndCompare();
    EXPECT_FALSE(byId("plain")->IsClassSet("on"));
}

TEST(BindingErrors, BadExpressionsAreLoggedAndTheRestOfTheDocumentLoads)
{
    dom::DirectoryFileInterface files(std::string(FRETQUILL_SOURCE_DIR) + "/Tests/dom/fixtures");
    dom::RecordingRenderer renderer;
    std::vector<std::string> lines;
    dom::Log log([&](dom::Log::Type, const std::string& text) { lines.push_back(text); });
    dom::Context context("main", files, renderer, log);
    auto model = context.CreateDataModel("m");
    std::string name = "x";
    model.Bind("name", &name);
    auto* document = context.LoadDocument("panel.rml"); // names the model "panel", which is absent
    ASSERT_NE(document, nullptr);
    // The style sheet line comes first and the model line second, which is why the next check
    // reads lines[1].
    ASSERT_EQ(lines.size(), 2u); // the missing model and the style sheet outside the assets
    EXPECT_NE(lines[1].find("data model 'panel'"), std::string::npos);

    dom::Element* chips = document->GetElementById("chips");
    // The first expression lacks its right operand and the second its closing parenthesis. Each
    // adds one line to the two already logged, which makes four.
    chips->SetInnerRML("<p data-if='name ==' data-class-a='(name'>{{name</p>");
    EXPECT_EQ(lines.size(), 4u) << "one line per bad binding; an unclosed {{ is plain text";
    EXPECT_EQ(chips->GetChild(0)->GetChild(0)->GetText(), "{{name");
}
