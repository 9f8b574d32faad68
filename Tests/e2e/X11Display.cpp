/*
 * Finds, watches and controls the windows of a program under test, over one Xlib connection held
 * in display_. A test constructs X11Display, asserts that it opened, gets a window id from
 * waitForWindow by process id, and passes that id to the calls that measure, resize or close the
 * window. Those methods use display_ without testing it, so the open check has to come first. The
 * mouse and key functions at the end don't use that connection: they run xdotool, which connects
 * to the screen named by DISPLAY in the test's own environment.
 */
#include "X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <set>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// The 32-bit items of a window property (each in an unsigned long, as Xlib hands them out).
std::vector<unsigned long> propertyItems(Display* display, Window window, const char* name, Atom type)
{
    std::vector<unsigned long> items;
    // True means "don't create": a name that has no atom yet can't be a property of any window, so
    // the result is empty.
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 1 << 24 fetches even large icon lists in one call.
    // A property of another type than asked for comes back with a count of 0.
    if (XGetWindowProperty(display, window, property, 0, 1 << 24, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        // Formats 8 and 16 arrive as chars and shorts; read as longs they would run past the end
        // of the data.
        if (format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

// Returns 0 for a window that doesn't carry exactly one _NET_WM_PID value.
pid_t windowPid(Display* display, Window window)
{
    const auto items = propertyItems(display, window, "_NET_WM_PID", XA_CARDINAL);
    return items.size() == 1 ? static_cast<pid_t>(items[0]) : 0;
}

bool isViewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Waits for the command to end, so the input has been sent by the time this returns; a missing
// program or a non-zero exit status gives false.
bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

} // namespace

X11Display::X11Display(const std::string& name)
{
    // Xvfb starts over when its last client leaves, as between two tests, and refuses
    // connections meanwhile.
    const char* display = name.empty() ? nullptr : name.c_str();
    // Retries for up to 5 s, but only when there is a display to name: with neither an argument
    // nor DISPLAY the first failure is final.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((display_ = XOpenDisplay(display)) == nullptr &&
           (display != nullptr || std::getenv("DISPLAY") != nullptr) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    // Tests tap keys, never hold them: on a loaded machine a release that comes late must not
    // turn into repeated key presses (one "a" typed into a select box would pick two options on).
    if (display_ != nullptr) {
        // This is a setting of the server's keyboard, not of this client, so it also covers the
        // keys xdotool sends over its own connection.
        XAutoRepeatOff(display_);
        XFlush(display_);
    }
}

X11Display::~X11Display()
{
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

// Polls every 20 ms and returns 0, which is never a window's id, when time runs out.
unsigned long X11Display::waitForWindow(pid_t pid, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const auto windows = windowsOf(pid);
        if (!windows.empty())
            return windows.front();
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Looks at direct children of the root only, which is where a program's window stays as long as no
// window manager puts it inside a frame.
std::vector<unsigned long> X11Display::windowsOf(pid_t pid)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> windows;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i)
            if (windowPid(display_, children[i]) == pid && isViewable(display_, children[i]))
                windows.push_back(children[i]);
        XFree(children);
    }
    return windows;
}

namespace {

// What the screen shows where the window is: the window's own pixels may be empty when its
// content is drawn with GL. Null when the window is gone.
XImage* screenImage(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return nullptr;
    const Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The image is read from the root, so the window's top left corner is needed in root
    // coordinates.
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    // The rectangle must lie wholly on the screen, else the server answers with a BadMatch error.
    return XGetImage(display, root, x, y, static_cast<unsigned int>(attributes.width),
                     static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
}

} // namespace

std::size_t X11Display::distinctColours(unsigned long window)
{
    XImage* image = screenImage(display_, window);
    if (image == nullptr)
        return 0;
    std::set<unsigned long> colours;
    // Every second pixel of every second row is enough to tell a drawn page from a blank one: 1280
    // x 720 takes 230,400 lookups instead of 921,600.
    for (int row = 0; row < image->height; row += 2)
        for (int column = 0; column < image->width; column += 2)
            colours.insert(XGetPixel(image, column, row));
    XDestroyImage(image);
    return colours.size();
}

double X11Display::meanBrightness(unsigned long window)
{
    XImage* image = screenImage(display_, window);
    if (image == nullptr)
        return 0.0;
    // A channel's value from 0 to 1, wherever its mask puts it in the pixel.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        // Isolates the mask's lowest set bit; dividing by it shifts the channel down. With mask
        // 0xff00, pixel 0x336699 gives 0x6600 / 0x100 = 102, and 102 / 255 = 0.4. The mask must
        // not be 0.
        const unsigned long lowestBit = mask & (~mask + 1);
        return static_cast<double>((pixel & mask) / lowestBit) / static_cast<double>(mask / lowestBit);
    };
    double sum = 0.0;
    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            sum += channel(pixel, image->red_mask) + channel(pixel, image->green_mask) +
                   channel(pixel, image->blue_mask);
        }
    // Read the size before XDestroyImage frees the image.
    const double pixels = static_cast<double>(image->width) * image->height;
    XDestroyImage(image);
    return pixels > 0 ? sum / (3.0 * pixels) : 0.0;
}

// Sends what a window manager's close button sends, so the program shuts itself down and its exit
// code can be checked.
void X11Display::sendDeleteWindow(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

// Plays the part of a window manager just far enough for a program to believe the work area. The
// check window lives until this connection closes, so keep the object alive while the program
// runs.
void X11Display::announceWorkArea(int x, int y, int width, int height)
{
    const Window root = DefaultRootWindow(display_);
    const Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
    auto setItems = [this](Window window, const char* name, Atom type, std::vector<long> items) {
        XChangeProperty(display_, window, XInternAtom(display_, name, False), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
    };
    // The window manager convention wants this property on both the root and the check window,
    // each naming the check window, as proof that the manager is still there.
    setItems(check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {static_cast<long>(check)});
    setItems(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {static_cast<long>(check)});
    setItems(root, "_NET_SUPPORTED", XA_ATOM,
             {static_cast<long>(XInternAtom(display_, "_NET_WORKAREA", False))});
    setItems(root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, {0});
    setItems(root, "_NET_WORKAREA", XA_CARDINAL, {x, y, width, height});
    // Waits until the server has handled the changes, so a program started next sees them.
    XSync(display_, False);
}

// Only sends the request; the new size shows in windowSize some time later, so callers poll for
// it.
void X11Display::resizeWindow(unsigned long window, int width, int height)
{
    XResizeWindow(display_, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XFlush(display_);
}

std::pair<int, int> X11Display::windowSize(unsigned long window)
{
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, window, &attributes) == 0)
        return {0, 0};
    return {attributes.width, attributes.height};
}

std::vector<std::string> X11Display::windowStates(unsigned long window)
{
    std::vector<std::string> names;
    for (const unsigned long atom : propertyItems(display_, window, "_NET_WM_STATE", XA_ATOM)) {
        char* name = XGetAtomName(display_, atom);
        if (name != nullptr) {
            names.emplace_back(name);
            XFree(name);
        }
    }
    return names;
}

std::string X11Display::windowClass(unsigned long window)
{
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) == 0)
        return {};
    std::string name = hint.res_class != nullptr ? hint.res_class : "";
    // Xlib allocated both strings, so both are freed, after the class has been copied.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

std::vector<int> X11Display::iconWidths(unsigned long window)
{
    // _NET_WM_ICON: width, height, then width x height pixels, for each icon in turn.
    std::vector<int> widths;
    const auto values = propertyItems(display_, window, "_NET_WM_ICON", XA_CARDINAL);
    // Icons of 16 x 16 and 32 x 32 make 1284 values: i goes from 0 to 258 to 1284, giving widths
    // 16 and 32.
    for (std::size_t i = 0; i + 2 <= values.size();) {
        const unsigned long width = values[i];
        const unsigned long pixels = width * values[i + 1];
        // A zero width or an icon cut short ends the walk, keeping the widths found so far.
        if (width == 0 || i + 2 + pixels > values.size())
            break;
        widths.push_back(static_cast<int>(width));
        i += 2 + pixels;
    }
    return widths;
}

bool clickAt(unsigned long window, int x, int y, bool shift)
{
    const std::string click = shift ? " keydown shift click 1 keyup shift" : " click 1";
    return run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
               std::to_string(y) + click);
}

// X reports the wheel as buttons, 4 for up and 5 for down, with one click for each notch.
bool wheelAt(unsigned long window, int x, int y, int notches, bool down)
{
    return run("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
               std::to_string(y) + " click --repeat " + std::to_string(notches) + " --delay 20 " +
               (down ? "5" : "4"));
}

bool pressKey(unsigned long window, const std::string& key)
{
    // Without a window manager nobody gives the window the keyboard: focus it explicitly and wait
    // until the server has done so, else a key sent right after start-up can go nowhere.
    const std::string id = std::to_string(window);
    // Without a --window of its own, the key goes to whichever window has the focus, so
    // windowfocus must come first.
    return run("xdotool windowfocus --sync " + id + " mousemove --window " + id + " 5 5 key " + key);
}

} // namespace e2e
