/*
 * Maintains a list of options among the element's children and the index of the selected one.
 * Indices count option children only, so they can differ from child positions when other nodes lie
 * between. Add and Remove shift the selection to follow its option, and SetSelection alone
 * dispatches "change", after storing the new index.
 */
#include "dom/ElementFormControlSelect.h"

#include "dom/Context.h"
#include "dom/MarkupBuilder.h"

#include <nlohmann/json.hpp>

namespace dom {
namespace {

bool isOption(const Element& element)
{
    return element.GetTagName() == "option";
}

} // namespace

int ElementFormControlSelect::GetNumOptions() const
{
    int count = 0;
    for (const auto& child : children_)
        count += isOption(*child) ? 1 : 0;
    return count;
}

Element* ElementFormControlSelect::GetOption(int index) const
{
    if (index < 0)
        return nullptr;
    // The index drops only on options: for children text, option, option, index 1 passes the text,
    // falls to 0 at the first option and returns the second.
    for (const auto& child : children_)
        if (isOption(*child) && index-- == 0)
            return child.get();
    return nullptr;
}

int ElementFormControlSelect::Add(const std::string& rml, const std::string& value, int before,
                                  bool selectable)
{
    int count = GetNumOptions();
    // With 3 options, both -1 and 7 become 3, which appends.
    int index = before < 0 || before > count ? count : before;
    auto option = MarkupBuilder::createElement(*context_, document_, "option");
    option->SetAttribute("value", value);
    if (!selectable)
        option->SetAttribute("disabled", "");
    Element* added = nullptr;
    if (index == count) {
        added = insertChild(std::move(option), -1);
    } else {
        // Turns the option index into a child position; the loop ends because index is below
        // count, so the option exists.
        Element* next = GetOption(index);
        int position = 0;
        while (GetChild(position) != next)
            ++position;
        added = insertChild(std::move(option), position);
    }
    added->SetInnerRML(rml);
    markDirty(DirtyChildren | DirtyState);
    // Inserting at 1 while 2 is selected makes the selection 3. An empty selection of -1 is below
    // any index and stays.
    if (selection_ >= index)
        ++selection_;
    return index;
}

void ElementFormControlSelect::Remove(int index)
{
    Element* option = GetOption(index);
    if (!option)
        return;
    for (int position = 0; position < GetNumChildren(); ++position)
        if (GetChild(position) == option)
            removeChild(position);
    // With 3 selected, removing 1 leaves 2, the same option; removing 3 itself clears the
    // selection for the search below.
    if (selection_ == index)
        selection_ = -1;
    else if (selection_ > index)
        --selection_;
    // A browser shows the first enabled option once the selected one is gone.
    for (int i = 0; selection_ < 0 && i < GetNumOptions(); ++i)
        if (!GetOption(i)->HasAttribute("disabled"))
            selection_ = i;
    markDirty(DirtyChildren | DirtyState);
}

void ElementFormControlSelect::RemoveAll()
{
    // Runs backwards so that a removal doesn't shift the positions still to be visited. Children
    // that aren't options stay.
    for (int position = GetNumChildren() - 1; position >= 0; --position)
        if (isOption(*GetChild(position)))
            removeChild(position);
    selection_ = -1;
    markDirty(DirtyChildren | DirtyState);
}

void ElementFormControlSelect::SetSelection(int index)
{
    if (index < 0 || index >= GetNumOptions())
        index = -1;
    if (index == selection_)
        return;
    setSelectionQuietly(index);
    dispatchChange({{"value", Variant(GetValue())}});
}

void ElementFormControlSelect::setSelectionQuietly(int index)
{
    if (index == selection_)
        return;
    selection_ = index;
    markDirty(DirtyState);
}

std::string ElementFormControlSelect::GetValue() const
{
    const Element* option = GetOption(selection_);
    return option ? option->GetAttribute("value", "") : std::string();
}

void ElementFormControlSelect::SetValue(const std::string& value)
{
    // Without a match the selection stays unchanged and no event is sent.
    for (int i = 0; i < GetNumOptions(); ++i) {
        if (GetOption(i)->GetAttribute("value", "") == value) {
            SetSelection(i);
            return;
        }
    }
}

void ElementFormControlSelect::applyPageChange(const Dictionary& parameters)
{
    auto it = parameters.find("index");
    int index = it == parameters.end() ? -1 : it->second.Get<int>(-1);
    // A missing or out-of-range index selects nothing. Nothing is marked dirty, since the page
    // already shows this state.
    selection_ = index >= 0 && index < GetNumOptions() ? index : -1;
}

void ElementFormControlSelect::describeState(nlohmann::json& node) const
{
    node["selection"] = selection_;
}

} // namespace dom
