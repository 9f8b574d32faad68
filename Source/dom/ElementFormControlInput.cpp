/*
 * Keeps the checked state or value of an input in step between code and page. The public setters
 * go through the quiet ones, which mark the state dirty, and then dispatch "change";
 * applyPageChange takes over what the page reports without marking this input dirty. Which of the
 * two states counts is decided by the type attribute on each call.
 */
#include "dom/ElementFormControlInput.h"

#include "dom/Context.h"
#include "dom/ElementDocument.h"

#include <nlohmann/json.hpp>

namespace dom {

bool ElementFormControlInput::IsCheckable() const
{
    std::string type = GetType();
    return type == "checkbox" || type == "radio";
}

std::string ElementFormControlInput::GetValue() const
{
    if (IsCheckable())
        return GetAttribute("value", "on");
    return value_;
}

void ElementFormControlInput::SetChecked(bool checked)
{
    if (!IsCheckable() || checked == checked_)
        return;
    // The state is stored before the dispatch, so listeners that call IsChecked already see the
    // new one.
    setCheckedQuietly(checked);
    dispatchChange({{"value", Variant(GetValue())}, {"checked", Variant(checked_)}});
}

void ElementFormControlInput::SetValue(const std::string& value)
{
    if (IsCheckable()) {
        // A checkbox or radio carries its value as an attribute, so setting it dispatches no
        // "change".
        SetAttribute("value", value);
        return;
    }
    if (value == value_)
        return;
    setValueQuietly(value);
    dispatchChange({{"value", Variant(value_)}});
}

void ElementFormControlInput::setCheckedQuietly(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    markDirty(DirtyState);
    if (checked_)
        uncheckGroupSiblings();
}

void ElementFormControlInput::setValueQuietly(const std::string& value)
{
    if (value == value_)
        return;
    value_ = value;
    markDirty(DirtyState);
}

// Radios sharing a name in one document: checking one unchecks the others (the page does the
// same on its own, so marking them dirty only repeats what it shows).
void ElementFormControlInput::uncheckGroupSiblings()
{
    if (GetType() != "radio" || !document_)
        return;
    std::string group = GetAttribute("name", "");
    // Radios without a name belong to no group and stay independent.
    if (group.empty())
        return;
    // Walks the whole document with an explicit stack; visiting order doesn't matter because every
    // match is unchecked.
    std::vector<Element*> stack{document_};
    while (!stack.empty()) {
        Element* element = stack.back();
        stack.pop_back();
        auto* radio = dynamic_cast<ElementFormControlInput*>(element);
        if (radio && radio != this && radio->checked_ && radio->GetType() == "radio" &&
            radio->GetAttribute("name", "") == group) {
            // Written directly, so siblings lose their check without a "change" event of their
            // own.
            radio->checked_ = false;
            radio->markDirty(DirtyState);
        }
        for (int i = 0; i < element->GetNumChildren(); ++i)
            stack.push_back(element->GetChild(i));
    }
}

void ElementFormControlInput::applyPageChange(const Dictionary& parameters)
{
    if (IsCheckable()) {
        auto it = parameters.find("checked");
        // A report without "checked" counts as unchecked, whereas one without "value" leaves the
        // text as it was.
        bool checked = it != parameters.end() && it->second.Get<bool>(false);
        if (checked != checked_) {
            checked_ = checked;
            if (checked_)
                uncheckGroupSiblings();
        }
        return;
    }
    auto it = parameters.find("value");
    if (it != parameters.end())
        value_ = it->second.Get<std::string>();
}

void ElementFormControlInput::describeState(nlohmann::json& node) const
{
    if (IsCheckable())
        node["checked"] = checked_;
    else
        node["value"] = value_;
}

} // namespace dom
