#pragma once

#include "dom/Variant.h"

#include <cstdint>
#include <functional>

namespace ui {

// What a dialog hands back to the one who opened it.
struct Result {
    static constexpr std::int32_t Accepted = 0;
    static constexpr std::int32_t Cancelled = 1;

    std::int32_t status = Cancelled;
    dom::Dictionary values;
};

// Called once when the dialog it was registered with closes; may be empty.
using ResultCallback = std::function<void(const Result&)>;

} // namespace ui
