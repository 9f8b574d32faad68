/*
 * Holds pointers to fields owned elsewhere and reads or writes them by name, converting through
 * Variant. Writes through set mark a changed variable dirty by themselves, while code that changes
 * a field directly must report it through the handle. The constructor and handle classes only
 * forward to the model, and do nothing or return false without one.
 */
#include "dom/DataModel.h"

namespace dom {

bool DataModel::bind(const std::string& name, Field field)
{
    bool isNull = std::visit([](auto* pointer) { return pointer == nullptr; }, field);
    // Variables and event callbacks share one set of names, so neither can take a name the other
    // holds; the first binding stays.
    if (name.empty() || isNull || fields_.count(name) || events_.count(name))
        return false;
    fields_.emplace(name, field);
    return true;
}

bool DataModel::bindEvent(const std::string& name, DataEventFunc callback)
{
    if (name.empty() || !callback || fields_.count(name) || events_.count(name))
        return false;
    events_.emplace(name, std::move(callback));
    return true;
}

std::vector<std::string> DataModel::variableNames() const
{
    std::vector<std::string> names;
    names.reserve(fields_.size());
    for (const auto& field : fields_)
        names.push_back(field.first);
    return names;
}

Variant DataModel::get(const std::string& name) const
{
    auto it = fields_.find(name);
    if (it == fields_.end())
        return {};
    return std::visit([](auto* pointer) { return Variant(*pointer); }, it->second);
}

bool DataModel::set(const std::string& name, const Variant& value)
{
    auto it = fields_.find(name);
    if (it == fields_.end())
        return false;
    bool changed = false;
    bool converted = std::visit(
        [&](auto* pointer) {
            using T = std::remove_pointer_t<decltype(pointer)>;
            // Converts into a temporary, so a failed conversion leaves the bound field untouched.
            T newValue{};
            if (!value.GetInto(newValue))
                return false;
            // Compared before the move overwrites the old value. Writing an equal value succeeds
            // without marking anything dirty, so unchanged input causes no new evaluation.
            changed = *pointer != newValue;
            *pointer = std::move(newValue);
            return true;
        },
        it->second);
    if (changed)
        dirty(name);
    return converted;
}

const DataEventFunc* DataModel::eventCallback(const std::string& name) const
{
    // The pointer refers into the map, so it must not outlive the model.
    auto it = events_.find(name);
    return it == events_.end() ? nullptr : &it->second;
}

void DataModel::dirty(const std::string& name)
{
    // Unknown names are ignored, which keeps dirty_ a subset of the bound fields.
    if (fields_.count(name))
        dirty_.insert(name);
}

void DataModel::clearDirty()
{
    dirty_.clear();
    // Both marks must go, as either one alone makes anyDirty true.
    allDirty_ = false;
}

bool DataModelConstructor::Bind(const std::string& name, std::string* field)
{
    return model_ && model_->bind(name, field);
}

bool DataModelConstructor::Bind(const std::string& name, bool* field)
{
    return model_ && model_->bind(name, field);
}

bool DataModelConstructor::Bind(const std::string& name, std::int32_t* field)
{
    return model_ && model_->bind(name, field);
}

bool DataModelConstructor::BindEventCallback(const std::string& name, DataEventFunc callback)
{
    return model_ && model_->bindEvent(name, std::move(callback));
}

void DataModelHandle::DirtyVariable(const std::string& name)
{
    if (model_)
        model_->dirty(name);
}

void DataModelHandle::DirtyAllVariables()
{
    if (model_)
        model_->dirtyAll();
}

bool DataModelHandle::IsVariableDirty(const std::string& name) const
{
    return model_ && model_->isDirty(name);
}

} // namespace dom
