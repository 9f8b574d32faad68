#pragma once

#include "dom/Element.h"

namespace dom {

// A <select>: its options are <option> children with a "value" attribute. Reach it with
// dynamic_cast<dom::ElementFormControlSelect*>(document.GetElementById("root-select")).
class ElementFormControlSelect : public Element {
public:
    // Adds an option whose content is the given markup. before < 0 appends. A non-selectable
    // option is shown disabled (headings). Returns the new option's index. The selection stays
    // what it was (it moves with its option): a select filled from code selects nothing until
    // the code says so, and the page shows it empty meanwhile.
    int Add(const std::string& rml, const std::string& value, int before = -1, bool selectable = true);
    void Remove(int index);
    void RemoveAll();
    int GetNumOptions() const;
    Element* GetOption(int index) const;

    // -1 when nothing is selected.
    int GetSelection() const { return selection_; }
    // Selects an option from code. When the selection changes, "change" is dispatched at once
    // (synchronously, with "value"); the page is told the new selection and sends no echo.
    // An index outside the options selects nothing.
    void SetSelection(int index);

    // The selected option's value, or "".
    std::string GetValue() const;
    // Selects the first option with this value (as SetSelection).
    void SetValue(const std::string& value);

private:
    friend class MarkupBuilder;
    friend class Binding;
    using Element::Element;

    void applyPageChange(const Dictionary& parameters) override;
    void describeState(nlohmann::json& node) const override;
    // Selection without an event, as bindings and the page's own changes set it.
    void setSelectionQuietly(int index);

    int selection_ = -1;
};

} // namespace dom
