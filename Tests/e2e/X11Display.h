#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

typedef struct _XDisplay Display;

namespace e2e {

// The test's own connection to the display the program runs on: finds the program's window,
// reads its pixels and sends it what a window manager or the user would. While it is open the
// display stays up, so open it before starting the program.
class X11Display {
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool open() const { return display_ != nullptr; }

    // The mapped top-level window of the process, or 0 when none appeared within timeout.
    unsigned long waitForWindow(pid_t pid, std::chrono::milliseconds timeout);
    // How many different colours the window's pixels have (1 for a blank window).
    std::size_t distinctColours(unsigned long window);
    // What a window manager sends when the user closes the window.
    void sendDeleteWindow(unsigned long window);

private:
    Display* display_ = nullptr;
};

// Input through xdotool (the XTEST extension): a left click at window coordinates (with the
// shift key held when asked), a key or several separated by spaces.
bool clickAt(unsigned long window, int x, int y, bool shift = false);
bool pressKey(unsigned long window, const std::string& key);
// Turns the mouse wheel `notches` times over a window point, down (towards the end) or up.
bool wheelAt(unsigned long window, int x, int y, int notches, bool down);

} // namespace e2e
