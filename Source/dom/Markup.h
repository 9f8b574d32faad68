#pragma once

#include <string>
#include <string_view>

namespace dom {

// Escapes text for insertion into markup: "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; every
// other byte is kept.
std::string escapeMarkup(std::string_view text);

// Turns every length written in dp ("84dp", "-1.5dp") into px; other text is kept.
std::string dpToPx(std::string_view css);

} // namespace dom
