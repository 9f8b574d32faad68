#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace dom {

// A small tagged value, the currency of event parameters, navigation parameters and data-event
// arguments. Get<T> converts between kinds the way a UI library does: numbers and booleans
// convert among each other, strings parse ("true", "1", "0.5", "42"), and anything that does not
// convert yields the given default. It holds no pointers: a view hands another a typed value
// (ui::Parameters), never an address.
class Variant {
public:
    enum class Type { None, Bool, Int, Double, String };

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int value) : value_(std::int64_t{value}) {}
    Variant(std::int64_t value) : value_(value) {}
    Variant(float value) : value_(double{value}) {}
    Variant(double value) : value_(value) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(std::string value) : value_(std::move(value)) {}
    // A pointer would otherwise become a bool.
    template <typename T> Variant(T*) = delete;

    Type GetType() const { return static_cast<Type>(value_.index()); }
    bool IsEmpty() const { return GetType() == Type::None; }

    // Converts to T, or returns defaultValue when the value does not convert.
    // T is one of bool, int, std::int64_t, float, double, std::string.
    template <typename T> T Get(T defaultValue = T{}) const
    {
        T out = defaultValue;
        return GetInto(out) ? out : defaultValue;
    }

    bool GetInto(bool& out) const;
    bool GetInto(int& out) const;
    bool GetInto(std::int64_t& out) const;
    bool GetInto(float& out) const;
    bool GetInto(double& out) const;
    bool GetInto(std::string& out) const;

    bool operator==(const Variant& other) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string> value_;
};

// Named values kept sorted by name (navigation parameters, results, event parameters).
using Dictionary = std::map<std::string, Variant>;
using VariantList = std::vector<Variant>;

} // namespace dom
