#pragma once

#include "dom/EventListener.h"
#include "dom/Expression.h"

#include <memory>
#include <string>
#include <vector>

namespace dom {

class DataModel;
class Element;

// One data binding of an element, compiled from its attribute (or, for "{{...}}" text, from a
// text node) when the markup is built:
//   data-if="expr"            element shown only while expr is true (display: none otherwise)
//   data-visible="expr"       element visible only while expr is true (keeps its space)
//   data-class-NAME="expr"    class NAME set while expr is true
//   data-attr-NAME="expr"     attribute NAME = expr as text
//   data-style-NAME="expr"    inline style property NAME = expr as text
//   data-value="var"          two-way: the control's value (select: option value) <-> var
//   data-checked="var"        two-way: checkbox checked <-> bool var; radio checked while
//                             var == its value, and checking it writes its value into var
//   data-event-TYPE="cb(...)" calls the model's event callback cb for events of TYPE
//   {{expr}} in text          the text with each expression's value inserted
class Binding {
public:
    enum class Kind { If, Visible, Class, Attribute, Style, Value, Checked, Text, Event };

    // Whether an attribute name is a binding attribute (or data-model).
    static bool isBindingAttribute(const std::string& name);
    // Compiles a binding attribute; null with error set when the expression does not parse.
    static std::unique_ptr<Binding> fromAttribute(Element& element, const std::string& name,
                                                  const std::string& value, std::string& error);
    // A text node's template; null when the text holds no "{{".
    static std::unique_ptr<Binding> fromText(const std::string& text, std::string& error);
    ~Binding();

    Kind kind() const { return kind_; }
    // The variables the binding reads.
    const std::set<std::string>& names() const { return names_; }
    bool dependsOnDirty(const DataModel& model) const;
    // Evaluates and sets the element's state (quietly: no change events).
    void apply(Element& element, const DataModel& model) const;
    // Two-way bindings: writes the control's state into the variable.
    void writeBack(const Element& element, DataModel& model) const;

    bool fresh = true;

private:
    class EventForwarder;
    Binding() = default;

    Kind kind_ = Kind::If;
    std::string parameter_; // class, attribute or property name; event type; variable to write
    std::unique_ptr<Expression> expression_;
    std::vector<std::string> literals_;                    // text: literal parts around...
    std::vector<std::unique_ptr<Expression>> expressions_; // ...the embedded expressions
    std::set<std::string> names_;
    std::unique_ptr<EventForwarder> forwarder_;
};

} // namespace dom
