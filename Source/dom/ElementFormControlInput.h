#pragma once

#include "dom/Element.h"

namespace dom {

// An <input>: type "checkbox", "radio", "text", "range", ... from its "type" attribute.
// Checkboxes and radios keep a checked state (initially the "checked" attribute); the others a
// value (initially the "value" attribute). Radios of one document with the same "name" form a
// group: checking one unchecks the others.
class ElementFormControlInput : public Element {
public:
    std::string GetType() const { return GetAttribute("type", "text"); }
    bool IsCheckable() const;

    bool IsChecked() const { return checked_; }
    // When the state changes, "change" is dispatched at once (with "value" and "checked").
    void SetChecked(bool checked);

    // For checkboxes and radios this is the "value" attribute ("on" when absent).
    std::string GetValue() const;
    // When the value changes, "change" is dispatched at once.
    void SetValue(const std::string& value);

private:
    friend class MarkupBuilder;
    friend class Binding;
    using Element::Element;

    void applyPageChange(const Dictionary& parameters) override;
    void describeState(nlohmann::json& node) const override;
    void setCheckedQuietly(bool checked);
    void setValueQuietly(const std::string& value);
    void uncheckGroupSiblings();

    std::string value_;
    bool checked_ = false;
};

} // namespace dom
