#include "platform/MainWindow.h"

#include "dom/Log.h"
#include "platform/AssetFileInterface.h"
#include "platform/DeveloperTools.h"
#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// GTK and its GL drivers keep a little memory of their first window until the process ends,
// from a driver that is unloaded by then, so no suppression can name it: what the window's
// creation allocates is left out of the leak check.
struct ThirdPartyAllocations {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler disabler;
#endif
};

// A release build shows no inspector: WebKit's developer extras are off, and the addresses an
// inspector server would listen on are gone from the environment before WebKit reads them (and
// passes them to its processes).
TEST(MainWindow, WithoutDeveloperToolsNoInspectorIsOffered)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    if (platform::kDeveloperTools)
        GTEST_SKIP() << "built with FRETQUILL_DEVELOPER_TOOLS";
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP()
        << "GTK, GLib and WebKit are not built with ThreadSanitizer: their threads drown it in reports";
#endif
    const test::ScopedEnv server("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:1");
    const test::ScopedEnv httpServer("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:1");
    dom::Log log([](dom::Log::Type, const std::string&) {});
    platform::AssetFileInterface assets(test::programDir() / "Resources", log);
    platform::MainWindow window(assets, log);
    {
        [[maybe_unused]] const ThirdPartyAllocations untracked{};
        ASSERT_TRUE(window.create("Fretquill", {}));
    }

    EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(window.webView())));
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), nullptr);
    EXPECT_EQ(std::getenv("WEBKIT_INSPECTOR_HTTP_SERVER"), nullptr);
    window.destroy();
}

} // namespace
