#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace files {

// Number texts of the configuration files. All of them ignore the process locale, which the
// window toolkit sets from the user's environment.

// Six significant digits, fixed or exponent notation, whichever is shorter ("%g" in the "C" locale).
std::string formatNumber(double value);

// A number the C library's strtod consumes completely in the "C" locale; nothing for an empty text.
std::optional<double> parseDouble(std::string_view text);

// An optional "-" followed by decimal digits and nothing else, within the signed 64-bit range.
std::optional<std::int64_t> parseInteger(std::string_view text);

} // namespace files
