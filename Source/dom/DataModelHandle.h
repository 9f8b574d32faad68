#pragma once

#include <string>

namespace dom {

class DataModel;

// A view's way to tell the model that bound fields changed. Cheap to copy; valid while the model
// exists in its context. Changes reach the documents at the next Context::Update.
class DataModelHandle {
public:
    DataModelHandle() = default;
    explicit DataModelHandle(DataModel* model) : model_(model) {}

    explicit operator bool() const { return model_ != nullptr; }

    void DirtyVariable(const std::string& name);
    void DirtyAllVariables();
    bool IsVariableDirty(const std::string& name) const;

    DataModel* model() const { return model_; }

private:
    DataModel* model_ = nullptr;
};

} // namespace dom
