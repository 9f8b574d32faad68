#pragma once

#include "dom/Variant.h"

#include <cstdint>
#include <functional>

namespace ui {

// What a dialog hands back to the one who opened it.
struct Result {
    enum class Status : std::int32_t { Accepted = 0, Cancelled = 1 };

    Status status = Status::Cancelled;
    dom::Dictionary values;
};

// Called once when the dialog it was registered with closes; may be empty.
using ResultCallback = std::function<void(const Result&)>;

} // namespace ui
