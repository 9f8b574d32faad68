/*
 * Tests how events travel through the document tree, both those sent as page messages and those
 * raised by code. Probes attached to elements write their names into a shared trail, which shows
 * the order of the calls and where an event stopped. Other tests follow state in both directions:
 * changes made in code must reach the mirrored page at the next render, while changes reported by
 * the page update the elements without being sent back. The probes are local to each test and are
 * registered by pointer, so a test takes them off the elements that outlive them.
 */
#include "PanelFixture.h"
#include "dom/EventListener.h"
#include "dom/Input.h"

#include <functional>

namespace {

// Records where each event passed and can act on it.
class Probe : public dom::EventListener {
public:
    // The trail is kept by reference and must outlive the probe; several probes share one trail so
    // that their calls can be ordered against each other.
    Probe(std::string name, std::vector<std::string>& trail, std::function<void(dom::Event&)> action = {})
        : name_(std::move(name)), trail_(trail), action_(std::move(action))
    {
    }
    void ProcessEvent(dom::Event& event) override
    {
        // The name is noted before the action runs, so the trail keeps the order of arrival even
        // when the action stops the event or rebuilds the markup.
        trail_.push_back(name_);
        if (action_)
            action_(event);
    }
    void OnDetach(dom::Element*) override { ++detached; }
    int detached = 0;

private:
    std::string name_;
    std::vector<std::string>& trail_;
    std::function<void(dom::Event&)> action_;
};

} // namespace

using EventTest = PanelFixture;

TEST_F(EventTest, ClickCapturesDownThenBubblesFromTargetToDocument)
{
    std::vector<std::string> trail;
    Probe onInner("inner", trail), onButton("button", trail), onRound("round", trail),
        onDocument("document", trail), capture("capture", trail);
    byId("inner")->AddEventListener("click", &onInner);
    byId("labels")->AddEventListener("click", &onButton);
    byId("round")->AddEventListener("click", &onRound);
    document->AddEventListener("click", &onDocument);
    // Registered last but called first: the third argument makes it a capture listener, which runs
    // on the way down to the target. The other listener on the document runs at the end of the way
    // up.
    document->AddEventListener("click", &capture, true);
    ASSERT_TRUE(send({{"type", "click"}, {"n", byId("inner")->uid()}, {"shift", true}}));
    EXPECT_EQ(trail, (std::vector<std::string>{"capture", "inner", "button", "round", "document"}));
    // The document belongs to the fixture and lives longer than these local probes. A listener
    // left behind would be a dangling pointer when its element is destroyed and calls OnDetach().
    byId("inner")->RemoveEventListener("click", &onInner);
    byId("labels")->RemoveEventListener("click", &onButton);
    byId("round")->RemoveEventListener("click", &onRound);
    document->RemoveEventListener("click", &onDocument);
    document->RemoveEventListener("click", &capture, true);
}

TEST_F(EventTest, StopPropagationEndsAfterTheCurrentElementUnlessTheEventIsNotInterruptible)
{
    struct Case {
        bool interruptible;
        bool immediate;
        std::vector<std::string> expected;
    };
    // StopPropagation() still lets the second listener on the same element run but keeps the event
    // from the document. StopImmediatePropagation() ends after the first listener. With a
    // non-interruptible event even the immediate stop has no effect, and all three run.
    const Case cases[] = {
        {true, false, {"first", "second"}},
        {true, true, {"first"}},
        {false, true, {"first", "second", "document"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> trail;
        Probe first("first", trail, [&](dom::Event& event) {
            if (c.immediate)
                event.StopImmediatePropagation();
            else
                event.StopPropagation();
        });
        Probe second("second", trail), atDocument("document", trail);
        dom::Element* start = byId("start");
        start->AddEventListener("custom", &first);
        start->AddEventListener("custom", &second);
        document->AddEventListener("custom", &atDocument);
        bool propagated = start->DispatchEvent("custom", {}, c.interruptible);
        EXPECT_EQ(trail, c.expected);
        // The result tells whether the event was left to run its course. The first probe asks for
        // a stop in each case, so only the non-interruptible event returns true.
        EXPECT_EQ(propagated, !c.interruptible);
        start->RemoveEventListener("custom", &first);
        start->RemoveEventListener("custom", &second);
        document->RemoveEventListener("custom", &atDocument);
    }
}

TEST_F(EventTest, ListenerMayReplaceTheMarkupThatHoldsTheTarget)
{
    byId("chips")->SetInnerRML("<div id='chip'><span id='label'>x</span></div>");
    std::vector<std::string> trail;
    // The click starts at the label and bubbles through the chip, whose listener destroys both of
    // them during the dispatch. The container survives and must still get the event.
    Probe rebuild("rebuild", trail,
                  [&](dom::Event&) { byId("chips")->SetInnerRML("<div id='chip'>y</div>"); });
    Probe atChips("chips", trail);
    byId("chip")->AddEventListener("click", &rebuild);
    byId("chips")->AddEventListener("click", &atChips);
    byId("label")->Click();
    EXPECT_EQ(trail, (std::vector<std::string>{"rebuild", "chips"})) << "destroyed elements are skipped";
    EXPECT_EQ(rebuild.detached, 1) << "a destroyed element detaches its listeners";
    // Only this probe needs removing; the other one was detached when its chip was destroyed.
    byId("chips")->RemoveEventListener("click", &atChips);
}

TEST_F(EventTest, ListenerRemovedDuringDispatchIsNotCalled)
{
    std::vector<std::string> trail;
    Probe second("second", trail);
    // Both listeners sit on the same element in this order, so the second is still waiting when
    // the first one removes it. A dispatch that ran through a list taken beforehand, without
    // checking it again, would call a removed listener.
    Probe first("first", trail, [&](dom::Event&) { byId("start")->RemoveEventListener("click", &second); });
    byId("start")->AddEventListener("click", &first);
    byId("start")->AddEventListener("click", &second);
    byId("start")->Click();
    EXPECT_EQ(trail, std::vector<std::string>{"first"});
    byId("start")->RemoveEventListener("click", &first);
}

TEST_F(EventTest, PageEventsCarryTheirParameters)
{
    dom::Dictionary seen;
    std::vector<std::string> trail;
    // Each event overwrites the parameters of the one before, so the checks after a send() see
    // that message alone.
    Probe probe("probe", trail, [&](dom::Event& event) { seen = event.GetParameters(); });
    document->AddEventListener("keydown", &probe);
    document->AddEventListener("mousescroll", &probe);
    document->AddEventListener("click", &probe);

    // Without an element number in the message, the key event still reaches the listener on the
    // document.
    ASSERT_TRUE(send({{"type", "keydown"}, {"key", "Escape"}, {"code", "Escape"}}));
    EXPECT_EQ(seen["key_identifier"].Get<int>(), dom::Input::KI_ESCAPE);
    // On a keyboard layout where the physical A key types q, the identifier follows the code KeyA
    // and not the typed character.
    ASSERT_TRUE(send(
        {{"type", "keydown"}, {"n", byId("name")->uid()}, {"key", "q"}, {"code", "KeyA"}, {"shift", true}}));
    EXPECT_EQ(seen["key_identifier"].Get<int>(), dom::Input::KI_A) << "letters by physical key";
    EXPECT_TRUE(seen["shift_key"].Get<bool>());
    // The default is the opposite of the expected value, so a missing parameter would fail as
    // well. The check for a held key below does the same with false.
    EXPECT_FALSE(seen["repeat"].Get<bool>(true));
    ASSERT_TRUE(send({{"type", "keydown"}, {"key", " "}, {"code", "Space"}, {"repeat", true}}));
    EXPECT_EQ(seen["key_identifier"].Get<int>(), dom::Input::KI_SPACE);
    EXPECT_TRUE(seen["repeat"].Get<bool>(false)) << "a key held down";
    // A number is not accepted in place of a boolean: the whole message is refused.
    EXPECT_FALSE(send({{"type", "keydown"}, {"key", " "}, {"code", "Space"}, {"repeat", 1}}));
    // The page's wheel message arrives as a mousescroll event, and its whole and fractional
    // amounts can both be read as double.
    ASSERT_TRUE(send({{"type", "wheel"}, {"n", byId("list")->uid()}, {"dx", 0.5}, {"dy", -2}}));
    EXPECT_DOUBLE_EQ(seen["wheel_delta_x"].Get<double>(), 0.5);
    EXPECT_DOUBLE_EQ(seen["wheel_delta_y"].Get<double>(), -2.0);
    ASSERT_TRUE(send({{"type", "click"}, {"n", byId("start")->uid()}, {"ctrl", true}, {"button", 1}}));
    EXPECT_TRUE(seen["ctrl_key"].Get<bool>());
    // The message did not mention shift; the parameter then reads as false.
    EXPECT_FALSE(seen["shift_key"].Get<bool>());
    EXPECT_EQ(seen["button"].Get<int>(), 1);

    document->RemoveEventListener("keydown", &probe);
    document->RemoveEventListener("mousescroll", &probe);
    document->RemoveEventListener("click", &probe);
}

// Shortcut keys stay out of what is typed into; pressed controls take none of them.
TEST_F(EventTest, TextFieldsTextAreasAndSelectBoxesAreTextEntries)
{
    // An input without a type counts as a text field. The select box counts as text entry too,
    // while the checkbox, radio button and slider are inputs that do not.
    byId("list")->SetInnerRML(
        "<input id='plain'/><input id='text' type='text'/><input id='number' type='number'/>"
        "<textarea id='area'></textarea><select id='box'></select>"
        "<input id='box-tick' type='checkbox'/><input id='radio' type='radio'/>"
        "<input id='range' type='range'/><button id='button'>Go</button><div id='div'></div>");
    const struct {
        const char* id;
        bool textEntry;
    } cases[] = {{"plain", true},     {"text", true},   {"number", true}, {"area", true},    {"box", true},
                 {"box-tick", false}, {"radio", false}, {"range", false}, {"button", false}, {"div", false}};
    for (const auto& c : cases) {
        ASSERT_NE(byId(c.id), nullptr) << c.id;
        EXPECT_EQ(dom::Input::isTextEntry(*byId(c.id)), c.textEntry) << c.id;
    }
}

TEST_F(EventTest, WheelListenerTellsThePageToLeaveTheWheelToCpp)
{
    std::vector<std::string> trail;
    Probe probe("probe", trail);
    EXPECT_FALSE(onPage("list")->attributes.count("data-fq-wheel"));
    byId("list")->AddEventListener("mousescroll", &probe);
    // The mirror only learns of changes through a render, so the attribute set by the new listener
    // can be seen after this call and not before.
    renderAndCompare();
    EXPECT_TRUE(onPage("list")->attributes.count("data-fq-wheel"));
    byId("list")->RemoveEventListener("mousescroll", &probe);
}

TEST_F(EventTest, ProgrammaticSelectionDispatchesChangeAtOnceAndOnlyOnChange)
{
    auto* select = dynamic_cast<dom::ElementFormControlSelect*>(byId("root"));
    ASSERT_NE(select, nullptr);
    std::vector<std::string> values;
    std::vector<std::string> trail;
    // The check inside the action runs during the dispatch, which proves that the selection has
    // already changed when listeners are called.
    Probe probe("probe", trail, [&](dom::Event& event) {
        values.push_back(event.GetParameter<std::string>("value", "?"));
        EXPECT_EQ(select->GetSelection(), 2) << "state is updated before the event";
    });
    select->AddEventListener("change", &probe);
    // Index 2 is the option with the value 4, so the event carries the text 4 and the bound
    // variable becomes the number 4.
    select->SetSelection(2);
    EXPECT_EQ(values, std::vector<std::string>{"4"});
    EXPECT_EQ(root, 4) << "two-way binding written before listeners run";
    select->SetSelection(2);
    EXPECT_EQ(values.size(), 1u) << "same selection: no event";
    renderAndCompare();
    EXPECT_EQ(onPage("root")->selection, 2);
    select->RemoveEventListener("change", &probe);
}

TEST_F(EventTest, SelectionFromThePageIsNotSentBack)
{
    auto* select = dynamic_cast<dom::ElementFormControlSelect*>(byId("root"));
    int changes = 0;
    std::vector<std::string> trail;
    Probe probe("probe", trail, [&](dom::Event&) { ++changes; });
    select->AddEventListener("change", &probe);
    // The batch count is taken before the page reports its change; a selection sent back to the
    // page would add a batch at the render below.
    std::size_t before = renderer.batches().size();
    ASSERT_TRUE(send({{"type", "change"}, {"n", select->uid()}, {"index", 0}}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(select->GetSelection(), 0);
    context.Render();
    EXPECT_EQ(renderer.batches().size(), before);
    select->RemoveEventListener("change", &probe);
}

TEST_F(EventTest, SelectOptionsCanBeRebuiltFromCode)
{
    auto* select = dynamic_cast<dom::ElementFormControlSelect*>(byId("root"));
    int changes = 0;
    std::vector<std::string> trail;
    Probe probe("probe", trail, [&](dom::Event&) { ++changes; });
    select->AddEventListener("change", &probe);
    select->RemoveAll();
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->Add("&lt;Custom&gt;", "custom"), 0);
    // Position -1 appends the option, and false makes it a heading that cannot be chosen; on the
    // page it carries the disabled attribute.
    EXPECT_EQ(select->Add("— Chords —", "", -1, false), 1);
    EXPECT_EQ(select->Add("Major", "2"), 2);
    // Inserted at the front, so the order is now First, Custom, Chords, Major, and index 1
    // selected below is Custom.
    EXPECT_EQ(select->Add("First", "9", 0), 0);
    EXPECT_EQ(select->GetSelection(), -1) << "adding options selects none of them";
    select->SetSelection(1);
    EXPECT_EQ(changes, 1);
    // Another option at the front moves Custom from index 1 to 2. Removing that option moves it
    // back to 1, which is why Remove(1) further down takes away the selected option.
    EXPECT_EQ(select->Add("Before", "8", 0), 0);
    EXPECT_EQ(select->GetSelection(), 2) << "the selection moves with its option";
    select->Remove(0);
    EXPECT_EQ(select->GetOption(0)->GetInnerRML(), "First");
    EXPECT_EQ(select->GetOption(1)->GetInnerRML(), "&lt;Custom&gt;");
    select->Remove(1);
    EXPECT_EQ(select->GetSelection(), 0) << "removing the selection shows the first enabled option";
    EXPECT_EQ(changes, 1) << "only the selection from code fired a change";
    renderAndCompare();
    EXPECT_EQ(renderer.page().textOf(onPage("root")), "First— Chords —Major");
    // With Custom gone, index 1 is the Chords heading.
    EXPECT_TRUE(renderer.page().node(select->GetOption(1)->uid())->attributes.count("disabled"));
    select->RemoveEventListener("change", &probe);
}

TEST_F(EventTest, ScrollFromCodeReachesThePageAndThePageReportsTheClampedOffset)
{
    // The code side does not limit the offset: 500 goes to the page as it is. The page then
    // reports the offset it really reached, here 120, and that value replaces the requested one.
    byId("list")->SetScrollLeft(500);
    renderAndCompare();
    EXPECT_EQ(renderer.page().node(byId("list")->uid())->scrollLeft, 500);
    ASSERT_TRUE(send({{"type", "scroll"}, {"n", byId("list")->uid()}, {"left", 120}, {"top", 0}}));
    EXPECT_EQ(byId("list")->GetScrollLeft(), 120);
    std::size_t before = renderer.batches().size();
    context.Render();
    EXPECT_EQ(renderer.batches().size(), before) << "the page's own offset is not echoed";
}
