#pragma once

#include "dom/Variant.h"
#include "theory/NoteSelection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace ui {

// What a dialog hands back to the one who opened it.
struct Result {
    enum class Status : std::int32_t { Accepted = 0, Cancelled = 1 };

    Result(Status closedAs = Status::Cancelled, dom::Dictionary plain = {},
           std::optional<theory::NoteSelection> chosen = std::nullopt)
        : status(closedAs), values(std::move(plain)), selection(std::move(chosen))
    {
    }

    Status status;
    dom::Dictionary values;
    // The note picker's choice, by value.
    std::optional<theory::NoteSelection> selection;
};

// Called once when the dialog it was registered with closes; may be empty.
using ResultCallback = std::function<void(const Result&)>;

} // namespace ui
