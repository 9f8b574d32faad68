/*
 * Rewrites markup and style text byte by byte: one function replaces the characters that markup
 * treats as syntax, the other renames the dp unit after numbers to px without changing the
 * numbers.
 */
#include "dom/Markup.h"

#include <cctype>

namespace dom {

std::string escapeMarkup(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string dpToPx(std::string_view css)
{
    auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    };
    std::string out;
    out.reserve(css.size());
    std::size_t i = 0;
    while (i < css.size()) {
        // A number starts at a digit, or a '.' followed by a digit, not inside a name (#a1dp).
        bool startsNumber = isDigit(css[i]) || (css[i] == '.' && i + 1 < css.size() && isDigit(css[i + 1]));
        // A '-' before the number is taken as a sign, so in "-1.5dp" it is copied first and "1.5"
        // is then read as a number.
        if (!startsNumber || (i > 0 && isNameChar(css[i - 1]) && css[i - 1] != '-')) {
            out += css[i++];
            continue;
        }
        std::size_t end = i;
        while (end < css.size() && (isDigit(css[end]) || css[end] == '.'))
            ++end;
        out.append(css, i, end - i);
        // The unit must end here: "4dp;" becomes "4px;", but "4dpi" is kept.
        if (css.substr(end, 2) == "dp" && (end + 2 == css.size() || !isNameChar(css[end + 2]))) {
            out += "px";
            end += 2;
        }
        i = end;
    }
    return out;
}

} // namespace dom
