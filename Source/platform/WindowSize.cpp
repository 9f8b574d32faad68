/*
 * Limits each side separately, minimum last: a wanted 1440x900 on a 1280x500 work area gives
 * 1280x600, taller than the area.
 */
#include "platform/WindowSize.h"

#include <algorithm>

namespace platform {

WindowSize fittedWindowSize(WindowSize wanted, std::optional<WindowSize> workArea)
{
    if (workArea) {
        wanted.width = std::min(wanted.width, workArea->width);
        wanted.height = std::min(wanted.height, workArea->height);
    }
    return {std::max(wanted.width, kMinimumWindowSize.width),
            std::max(wanted.height, kMinimumWindowSize.height)};
}

} // namespace platform
