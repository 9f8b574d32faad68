#include "ProgramRun.h"
#include "VirtualScreen.h"
#include "X11Display.h"
#include "settings/WindowSettings.h"
#include "support/ScopedEnv.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Size = std::pair<int, int>;

constexpr auto kStartTimeout = 30s;

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A 1280 x 720 screen of its own (smaller than the window's default size), with the program's
// settings in a copy of the program folder.
class SmallScreen : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Starts the program and returns its window once the start page shows (0 if it never does).
    unsigned long start(e2e::ProgramRun& program)
    {
        const auto state = program.waitForState(
            [](const nlohmann::json& s) {
                const auto shown = e2e::shownDocuments(s);
                return !shown.empty() && shown.front() == "ui/start.rml";
            },
            kStartTimeout);
        if (e2e::shownDocuments(state).empty())
            return 0;
        return display.waitForWindow(program.pid(), 5s);
    }

    Size waitForSize(unsigned long window, Size wanted)
    {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (display.windowSize(window) != wanted && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        return display.windowSize(window);
    }

    platform::WindowPlacement remembered()
    {
        test::ScopedEnv configHome("XDG_CONFIG_HOME", (folder / "config").string());
        return settings::loadWindowPlacement();
    }

    e2e::VirtualScreen screen{1280, 720};
    e2e::X11Display display{screen.name()};
    std::filesystem::path folder = e2e::copyProgramFolder("e2e-window");
    std::map<std::string, std::string> environment{{"DISPLAY", screen.name()}, {"WAYLAND_DISPLAY", ""}};
};

TEST_F(SmallScreen, TheWindowFitsTheScreenAndKeepsItsSizeAndMaximisedStateAcrossRuns)
{
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(display.open());
    {
        // Nothing remembered yet and 1440 x 900 does not fit: the window takes the whole screen.
        e2e::ProgramRun program(folder, environment);
        const auto window = start(program);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(display.windowSize(window), (Size{1280, 720}));
        // The user makes it smaller, then closes it.
        display.resizeWindow(window, 1000, 650);
        ASSERT_EQ(waitForSize(window, {1000, 650}), (Size{1000, 650}));
        // GTK takes the new size over at its next frame, not when the server reports it; a user
        // never closes within that moment, a test must wait it out.
        std::this_thread::sleep_for(1s);
        display.sendDeleteWindow(window);
        ASSERT_EQ(program.waitForExit(10s), 0);
    }
    EXPECT_EQ(remembered(), (platform::WindowPlacement{platform::WindowSize{1000, 650}, false}));
    {
        e2e::ProgramRun program(folder, environment);
        const auto window = start(program);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(display.windowSize(window), (Size{1000, 650}));
        EXPECT_FALSE(contains(display.windowStates(window), "_NET_WM_STATE_MAXIMIZED_VERT"));
        display.sendDeleteWindow(window);
        ASSERT_EQ(program.waitForExit(10s), 0);
    }
    // Closed while maximised (as a window manager would have recorded it): it opens maximised
    // again, and the size it returns to when restored is kept.
    {
        test::ScopedEnv configHome("XDG_CONFIG_HOME", (folder / "config").string());
        ASSERT_TRUE(settings::saveWindowPlacement({platform::WindowSize{1000, 650}, true}));
    }
    {
        e2e::ProgramRun program(folder, environment);
        const auto window = start(program);
        ASSERT_NE(window, 0u);
        const auto states = display.windowStates(window);
        EXPECT_TRUE(contains(states, "_NET_WM_STATE_MAXIMIZED_VERT"));
        EXPECT_TRUE(contains(states, "_NET_WM_STATE_MAXIMIZED_HORZ"));
        display.sendDeleteWindow(window);
        ASSERT_EQ(program.waitForExit(10s), 0);
    }
    EXPECT_EQ(remembered(), (platform::WindowPlacement{platform::WindowSize{1000, 650}, true}));
}

// A window manager's panels (here 64 pixels on the left, 30 at the top) leave a smaller work area
// than the screen: the window fits that.
TEST_F(SmallScreen, TheWindowFitsTheWorkAreaTheWindowManagerLeaves)
{
    ASSERT_FALSE(screen.name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(display.open());
    display.announceWorkArea(64, 30, 1216, 690);
    e2e::ProgramRun program(folder, environment);
    const auto window = start(program);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(display.windowSize(window), (Size{1216, 690}));
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
