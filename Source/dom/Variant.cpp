/*
 * Converts the stored value to the type a caller asks for. Each overload switches on the stored
 * kind and returns false for an empty value or text that does not parse; the int and float
 * overloads go through the 64-bit and double ones. Get relies on that result to choose between the
 * converted value and its default.
 */
#include "dom/Variant.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dom {
namespace {

// std::from_chars takes no leading plus sign, so one is skipped first. The whole text must be
// consumed: "12px" fails, though out may already hold 12 by then, so ignore out after a false
// result.
bool parseInt(const std::string& text, std::int64_t& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end;
}

// The finite check is needed because std::from_chars also reads "inf" and "nan".
bool parseDouble(const std::string& text, double& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end && begin != end && std::isfinite(out);
}

} // namespace

bool Variant::GetInto(bool& out) const
{
    switch (GetType()) {
    case Type::Bool:
        out = std::get<bool>(value_);
        return true;
    case Type::Int:
        out = std::get<std::int64_t>(value_) != 0;
        return true;
    case Type::Double:
        out = std::get<double>(value_) != 0.0;
        return true;
    // Only these four spellings convert. The text "2" fails, although the integer 2 is true.
    case Type::String: {
        const std::string& text = std::get<std::string>(value_);
        if (text == "true" || text == "1") {
            out = true;
            return true;
        }
        if (text == "false" || text == "0") {
            out = false;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool Variant::GetInto(std::int64_t& out) const
{
    switch (GetType()) {
    case Type::Bool:
        out = std::get<bool>(value_) ? 1 : 0;
        return true;
    case Type::Int:
        out = std::get<std::int64_t>(value_);
        return true;
    case Type::Double: {
        double value = std::get<double>(value_);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // The bounds lie just inside the 64-bit range, which keeps the cast defined; it truncates,
        // so -2.7 becomes -2.
        if (!(value >= -9.2e18 && value <= 9.2e18))
            return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    case Type::String: {
        const std::string& text = std::get<std::string>(value_);
        // Whole numbers are tried first because a double would round large ones: 9007199254740993
        // would lose its last digit. "42.9" fails here, then parses as a double and gives 42.
        if (parseInt(text, out))
            return true;
        double value = 0;
        if (!parseDouble(text, value) || !(value >= -9.2e18 && value <= 9.2e18))
            return false;
        out = static_cast<std::int64_t>(value);
        return true;
    }
    default:
        return false;
    }
}

bool Variant::GetInto(int& out) const
{
    // A value outside int's range, such as 3000000000, fails instead of wrapping.
    std::int64_t wide = 0;
    if (!GetInto(wide) || wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(wide);
    return true;
}

bool Variant::GetInto(double& out) const
{
    switch (GetType()) {
    case Type::Bool:
        out = std::get<bool>(value_) ? 1.0 : 0.0;
        return true;
    case Type::Int:
        out = static_cast<double>(std::get<std::int64_t>(value_));
        return true;
    case Type::Double:
        out = std::get<double>(value_);
        return true;
    case Type::String:
        return parseDouble(std::get<std::string>(value_), out);
    default:
        return false;
    }
}

bool Variant::GetInto(float& out) const
{
    double wide = 0;
    if (!GetInto(wide))
        return false;
    out = static_cast<float>(wide);
    return true;
}

bool Variant::GetInto(std::string& out) const
{
    switch (GetType()) {
    case Type::Bool:
        // The bool overload reads both of these spellings back.
        out = std::get<bool>(value_) ? "1" : "0";
        return true;
    case Type::Int:
        out = std::to_string(std::get<std::int64_t>(value_));
        return true;
    case Type::Double: {
        char buffer[64];
        // Without a precision, std::to_chars writes the shortest text that reads back as the same
        // double, so 0.1 stays "0.1".
        auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value_));
        out.assign(buffer, ec == std::errc() ? ptr : buffer);
        return true;
    }
    case Type::String:
        out = std::get<std::string>(value_);
        return true;
    default:
        return false;
    }
}

} // namespace dom
