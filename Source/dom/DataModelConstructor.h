#pragma once

#include "dom/DataModelHandle.h"
#include "dom/Variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace dom {

class Event;

// The library-style signature of a data-event callback: the model, the event that triggered it
// and the arguments written in the document (data-event-click="set_labels('notes')").
using DataEventFunc = std::function<void(DataModelHandle, Event&, const VariantList&)>;

// Returned by Context::CreateDataModel; false when the name is taken. Bind every variable and
// callback before the documents that use the model are loaded. Bound fields are read (and, by
// two-way bindings, written) through their pointers, which must outlive the model.
class DataModelConstructor {
public:
    DataModelConstructor() = default;
    explicit DataModelConstructor(DataModel* model) : model_(model) {}

    explicit operator bool() const { return model_ != nullptr; }

    // Each returns false when the name is empty or already bound, or the pointer is null.
    bool Bind(const std::string& name, std::string* field);
    bool Bind(const std::string& name, bool* field);
    bool Bind(const std::string& name, std::int32_t* field);
    bool BindEventCallback(const std::string& name, DataEventFunc callback);

    DataModelHandle GetModelHandle() const { return DataModelHandle(model_); }

private:
    DataModel* model_ = nullptr;
};

} // namespace dom
