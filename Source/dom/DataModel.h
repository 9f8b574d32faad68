#pragma once

#include "dom/DataModelConstructor.h"
#include "dom/Variant.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace dom {

// The state behind a DataModelHandle: bound fields by pointer, event callbacks and the set of
// variables marked dirty since the last Context::Update.
class DataModel {
public:
    using Field = std::variant<std::string*, bool*, std::int32_t*>;

    explicit DataModel(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    bool bind(const std::string& name, Field field);
    bool bindEvent(const std::string& name, DataEventFunc callback);

    bool hasVariable(const std::string& name) const { return fields_.count(name) != 0; }
    // Every bound field's name, in name order.
    std::vector<std::string> variableNames() const;
    // The field's current value (None for an unknown name).
    Variant get(const std::string& name) const;
    // Writes through the pointer, converting the value to the field's type, and marks the
    // variable dirty when the value changed. False for an unknown name or an unconvertible value.
    bool set(const std::string& name, const Variant& value);
    const DataEventFunc* eventCallback(const std::string& name) const;

    void dirty(const std::string& name);
    void dirtyAll() { allDirty_ = true; }
    bool isDirty(const std::string& name) const { return allDirty_ || dirty_.count(name) != 0; }
    bool anyDirty() const { return allDirty_ || !dirty_.empty(); }
    void clearDirty();

private:
    std::string name_;
    std::map<std::string, Field> fields_;
    std::map<std::string, DataEventFunc> events_;
    std::set<std::string> dirty_;
    bool allDirty_ = false;
};

} // namespace dom
