#pragma once

#include <string_view>

namespace dom {
class Element;
}

namespace dom::Input {

// Key identifiers carried by key events in the parameter "key_identifier" (as an int).
enum KeyIdentifier : int {
    KI_UNKNOWN = 0,
    KI_SPACE,
    KI_0,
    KI_1,
    KI_2,
    KI_3,
    KI_4,
    KI_5,
    KI_6,
    KI_7,
    KI_8,
    KI_9,
    KI_A,
    KI_B,
    KI_C,
    KI_D,
    KI_E,
    KI_F,
    KI_G,
    KI_H,
    KI_I,
    KI_J,
    KI_K,
    KI_L,
    KI_M,
    KI_N,
    KI_O,
    KI_P,
    KI_Q,
    KI_R,
    KI_S,
    KI_T,
    KI_U,
    KI_V,
    KI_W,
    KI_X,
    KI_Y,
    KI_Z,
    KI_BACK,
    KI_TAB,
    KI_RETURN,
    KI_ESCAPE,
    KI_PRIOR,
    KI_NEXT,
    KI_END,
    KI_HOME,
    KI_LEFT,
    KI_UP,
    KI_RIGHT,
    KI_DOWN,
    KI_INSERT,
    KI_DELETE,
    KI_F1,
    KI_F2,
    KI_F3,
    KI_F4,
    KI_F5,
    KI_F6,
    KI_F7,
    KI_F8,
    KI_F9,
    KI_F10,
    KI_F11,
    KI_F12,
};

// Maps the page's KeyboardEvent.key and .code to an identifier: letters and digits by their
// physical code ("KeyA", "Digit1"), everything else by key name ("Escape", "ArrowLeft").
KeyIdentifier keyFromPage(std::string_view key, std::string_view code);

// A text field, text area or select box: the keys typed there are its own, never shortcuts.
bool isTextEntry(const Element& element);

} // namespace dom::Input
