#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace e2e {

// The test's own connection to the display the program runs on: finds the program's window,
// reads its pixels and sends it what a window manager or the user would. While it is open the
// display stays up, so open it before starting the program.
class X11Display {
public:
    // The display named by DISPLAY, or the one named.
    explicit X11Display(const std::string& name = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool open() const { return display_ != nullptr; }

    // The mapped top-level window of the process, or 0 when none appeared within timeout.
    unsigned long waitForWindow(pid_t pid, std::chrono::milliseconds timeout);
    // Every mapped top-level window of the process now.
    std::vector<unsigned long> windowsOf(pid_t pid);
    // How many different colours the window's pixels have (1 for a blank window).
    std::size_t distinctColours(unsigned long window);
    // The mean of the window's pixels' red, green and blue, from 0 (black) to 1 (white).
    double meanBrightness(unsigned long window);
    // What a window manager sends when the user closes the window.
    void sendDeleteWindow(unsigned long window);
    // What a window manager announces about the space left by its panels (_NET_WORKAREA, and the
    // check window that says a manager supporting it runs); for as long as this connection lasts.
    void announceWorkArea(int x, int y, int width, int height);
    // What the user does by dragging the window's border.
    void resizeWindow(unsigned long window, int width, int height);

    std::pair<int, int> windowSize(unsigned long window);
    // The atoms the window's _NET_WM_STATE holds, by name (_NET_WM_STATE_MAXIMIZED_VERT, ...).
    std::vector<std::string> windowStates(unsigned long window);
    // The class half of WM_CLASS, which docks match against a menu entry's StartupWMClass.
    std::string windowClass(unsigned long window);
    // The sizes (width) of the icons in the window's _NET_WM_ICON.
    std::vector<int> iconWidths(unsigned long window);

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
