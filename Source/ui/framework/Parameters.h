#pragma once

#include "dom/Variant.h"
#include "theory/NoteSelection.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace ui {

// What a view is shown with: named plain values, and a note selection carried by value, so a
// dialog never reads into the view that opened it.
struct Parameters {
    Parameters() = default;
    // Most views pass only plain values.
    Parameters(dom::Dictionary plain) : values(std::move(plain)) {}
    Parameters(std::initializer_list<dom::Dictionary::value_type> plain) : values(plain) {}
    explicit Parameters(theory::NoteSelection given) : selection(std::move(given)) {}

    dom::Dictionary values;
    std::optional<theory::NoteSelection> selection;
};

} // namespace ui
