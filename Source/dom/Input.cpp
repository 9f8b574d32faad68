/*
 * Translates browser key strings into KeyIdentifier values and decides which elements keep typed
 * keys to themselves. A key is looked up by physical code first, then by name, then as a function
 * key, and ends as KI_UNKNOWN if nothing fits. No state is kept between calls.
 */
#include "dom/Input.h"

#include "dom/Element.h"

#include <algorithm>
#include <array>
#include <utility>

namespace dom::Input {
namespace {

// The entries from "Esc" on are spellings used by older browsers, mapped to the same identifiers
// as the standard names.
constexpr std::array<std::pair<std::string_view, KeyIdentifier>, 22> kNamedKeys{{
    {" ", KI_SPACE},        {"Backspace", KI_BACK}, {"Tab", KI_TAB},       {"Enter", KI_RETURN},
    {"Escape", KI_ESCAPE},  {"PageUp", KI_PRIOR},   {"PageDown", KI_NEXT}, {"End", KI_END},
    {"Home", KI_HOME},      {"ArrowLeft", KI_LEFT}, {"ArrowUp", KI_UP},    {"ArrowRight", KI_RIGHT},
    {"ArrowDown", KI_DOWN}, {"Insert", KI_INSERT},  {"Delete", KI_DELETE}, {"Esc", KI_ESCAPE},
    {"Left", KI_LEFT},      {"Right", KI_RIGHT},    {"Up", KI_UP},         {"Down", KI_DOWN},
    {"Spacebar", KI_SPACE}, {"Del", KI_DELETE},
}};

// Inputs that are pressed or dragged rather than typed into.
constexpr std::array<std::string_view, 7> kPressedInputs{"checkbox", "radio", "button", "submit",
                                                         "reset",    "range", "hidden"};

} // namespace

KeyIdentifier keyFromPage(std::string_view key, std::string_view code)
{
    // Relies on KI_A to KI_Z being consecutive in the enum: "KeyC" gives KI_A + 2, which is KI_C.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<KeyIdentifier>(KI_A + (code[3] - 'A'));
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<KeyIdentifier>(KI_0 + (code[5] - '0'));
    for (const auto& [name, identifier] : kNamedKeys)
        if (key == name)
            return identifier;
    // "F12" accumulates 1, then 12, and gives KI_F1 + 11. "F0" and "F13" fall through to
    // KI_UNKNOWN.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int number = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9')
                return KI_UNKNOWN;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 12)
            return static_cast<KeyIdentifier>(KI_F1 + number - 1);
    }
    return KI_UNKNOWN;
}

bool isTextEntry(const Element& element)
{
    const std::string& tag = element.GetTagName();
    if (tag == "textarea" || tag == "select")
        return true;
    if (tag != "input")
        return false;
    // An input without a type counts as text, and so does a type missing from the list, such as
    // "password".
    const std::string type = element.GetAttribute("type", "text");
    return std::find(kPressedInputs.begin(), kPressedInputs.end(), type) == kPressedInputs.end();
}

} // namespace dom::Input
