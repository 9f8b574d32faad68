#pragma once

#include <optional>

namespace platform {

// A window's content size in logical pixels (the toolkit applies the monitor's scale).
struct WindowSize {
    int width = 0;
    int height = 0;

    bool operator==(const WindowSize&) const = default;
};

inline constexpr WindowSize kDefaultWindowSize{1440, 900};
inline constexpr WindowSize kMinimumWindowSize{800, 600};

// How the window last looked: its size when not maximised (none: the default) and whether it
// was maximised.
struct WindowPlacement {
    std::optional<WindowSize> size;
    bool maximized = false;

    bool operator==(const WindowPlacement&) const = default;
};

// The size the window opens at: the wanted size cut down, side by side, to the monitor's work
// area, but never below the minimum. Without a known work area the wanted size stands.
WindowSize fittedWindowSize(WindowSize wanted, std::optional<WindowSize> workArea);

} // namespace platform
