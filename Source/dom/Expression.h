#pragma once

#include "dom/Variant.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dom {

class DataModel;

// A binding expression, parsed once when its document (or inserted markup) is built and
// evaluated against a data model whenever one of its variables is dirty. The language: variable
// names, 'single' or "double" quoted strings, decimal numbers, true and false, !, ==, !=, <, <=,
// >, >=, && and || (lowest), and parentheses.
class Expression {
public:
    // Null, with error set, when the text is not a valid expression.
    static std::unique_ptr<Expression> parse(std::string_view text, std::string& error);

    Variant evaluate(const DataModel& model) const;
    // The variable names the expression reads.
    const std::set<std::string>& names() const { return names_; }

    static bool truthy(const Variant& value);

    struct Node;
    ~Expression();

private:
    Expression() = default;
    std::unique_ptr<Node> root_;
    std::set<std::string> names_;
    friend class EventCall;
};

// The value of a data-event attribute: a callback name with optional arguments,
// "start" or "set_labels('notes')".
class EventCall {
public:
    static std::unique_ptr<EventCall> parse(std::string_view text, std::string& error);

    const std::string& name() const { return name_; }
    VariantList arguments(const DataModel& model) const;

private:
    std::string name_;
    std::vector<std::unique_ptr<Expression>> arguments_;
};

} // namespace dom
