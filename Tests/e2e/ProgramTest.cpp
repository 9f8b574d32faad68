#include "ProgramRun.h"
#include "X11Display.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Documents = std::vector<std::string>;

constexpr auto kStartTimeout = 30s;

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
};

auto showing(const Documents& documents)
{
    return [documents](const nlohmann::json& state) { return e2e::shownDocuments(state) == documents; };
}

// The centre of an element the page reported, in window coordinates.
std::pair<int, int> centreOf(const nlohmann::json& state, const std::string& id)
{
    const auto& rect = state.at("elements").at(id);
    return {rect[0].get<int>() + rect[2].get<int>() / 2, rect[1].get<int>() + rect[3].get<int>() / 2};
}

bool hasElement(const nlohmann::json& state, const std::string& id)
{
    return state.contains("elements") && state["elements"].contains(id);
}

// One run walks the main road: the start page (with the start-up message over it), Escape on
// the dialog, a click on "about", the licence in the message dialog, Escape, and the window
// manager's close request.
TEST_F(Program, ShowsTheStartPageNavigatesAndEndsWithCodeZeroOnClose)
{
    folder = e2e::copyProgramFolder("e2e-run");
    // An out-of-range detection setting gives a start-up message, shown in the message dialog.
    std::ofstream(folder / "detection.ini") << "[OnsetDetection]\nSmoothingWindowSize=0\n";
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    e2e::ProgramRun program(folder);

    auto state = program.waitForState(
        [](const nlohmann::json& s) {
            const auto shown = e2e::shownDocuments(s);
            return !shown.empty() && shown.front() == "ui/start.rml";
        },
        kStartTimeout);
    ASSERT_FALSE(e2e::shownDocuments(state).empty()) << state.dump();
    const auto window = display.waitForWindow(program.pid(), 5s);
    ASSERT_NE(window, 0u);
    // The page reports its frame before the window has composited it onto the screen.
    const auto shown = std::chrono::steady_clock::now();
    while (display.distinctColours(window) <= 16u && std::chrono::steady_clock::now() - shown < 10s)
        std::this_thread::sleep_for(20ms);
    EXPECT_GT(display.distinctColours(window), 16u) << "the window looks blank";

    // Start-up messages (the detection.ini warning) sit in the message dialog over the start page.
    ASSERT_EQ(e2e::shownDocuments(state), (Documents{"ui/start.rml", "ui/message.rml"})) << state.dump();
    ASSERT_TRUE(e2e::pressKey(window, "Escape"));
    state = program.waitForState(showing({"ui/start.rml"}), 5s);
    ASSERT_EQ(e2e::shownDocuments(state), Documents{"ui/start.rml"}) << state.dump();

    ASSERT_TRUE(hasElement(state, "about")) << state.dump();
    const auto [x, y] = centreOf(state, "about");
    ASSERT_TRUE(e2e::clickAt(window, x, y));
    state = program.waitForState(showing({"ui/about.rml"}), 5s);
    ASSERT_EQ(e2e::shownDocuments(state), Documents{"ui/about.rml"}) << state.dump();

    state = program.waitForState([](const nlohmann::json& s) { return hasElement(s, "show-license"); }, 5s);
    const auto [licenseX, licenseY] = centreOf(state, "show-license");
    ASSERT_TRUE(e2e::clickAt(window, licenseX, licenseY));
    state = program.waitForState(showing({"ui/about.rml", "ui/message.rml"}), 5s);
    ASSERT_EQ(e2e::shownDocuments(state), (Documents{"ui/about.rml", "ui/message.rml"})) << state.dump();
    ASSERT_TRUE(e2e::pressKey(window, "Escape"));
    state = program.waitForState(showing({"ui/about.rml"}), 5s);
    EXPECT_EQ(e2e::shownDocuments(state), Documents{"ui/about.rml"}) << state.dump();

    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

// A settings.ini damaged by a crash or by hand: the start-up message says where it was kept, the
// copy holds its bytes, what could be read stays in settings.ini without the rest, and the next
// start says nothing of it.
TEST_F(Program, ADamagedSettingsFileIsKeptAsideAndToldOfOnce)
{
    folder = e2e::copyProgramFolder("e2e-damaged-settings");
    const auto settingsFolder = folder / "config" / "Fretquill";
    std::filesystem::create_directories(settingsFolder);
    const std::string damaged = "text a crash left" + std::string(2, '\0') + "\n[Training]\nMode=ear\n";
    std::ofstream(settingsFolder / "settings.ini", std::ios::binary) << damaged;
    e2e::X11Display display;
    ASSERT_TRUE(display.open());

    const auto startupMessage = [&] {
        e2e::ProgramRun program(folder);
        const auto state = program.waitForState(
            [](const nlohmann::json& s) {
                const auto shown = e2e::shownDocuments(s);
                return !shown.empty() && shown.front() == "ui/start.rml";
            },
            kStartTimeout);
        EXPECT_FALSE(e2e::shownDocuments(state).empty()) << state.dump();
        const std::string text = e2e::text(state, "message-text");
        const auto window = display.waitForWindow(program.pid(), 5s);
        EXPECT_NE(window, 0u);
        display.sendDeleteWindow(window);
        EXPECT_EQ(program.waitForExit(10s), 0);
        return text;
    };

    const std::string first = startupMessage();
    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(settingsFolder)) {
        if (entry.path().filename().string().starts_with("settings.ini.damaged-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(first.find("The settings file " + (settingsFolder / "settings.ini").string() +
                         " was damaged; it was kept as " + kept[0].filename().string() + "."),
              std::string::npos)
        << first;
    const auto bytesOf = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytesOf(kept[0]), damaged);
    const std::string replaced = bytesOf(settingsFolder / "settings.ini");
    EXPECT_NE(replaced.find("[Training]\nMode=ear\n"), std::string::npos) << replaced;
    EXPECT_EQ(replaced.find("crash"), std::string::npos) << replaced;

    EXPECT_EQ(startupMessage().find("settings file"), std::string::npos);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settingsFolder), {}), 2)
        << "settings.ini and one kept copy";
}

// Under ulimit -f 16 the writes that pass 16 KiB at start-up (the private copy of the audio
// library, for one) fail, and the program goes on without what they were for; the kernel's
// SIGXFSZ kills nothing.
TEST_F(Program, UnderAFileSizeLimitStartsAndEndsWithCodeZeroInsteadOfDying)
{
    folder = e2e::copyProgramFolder("e2e-fsize");
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    // Passed on to the program as it starts. Unlike test::FileSizeLimit this leaves SIGXFSZ's
    // action alone, and a child inherits the action as well as the limit.
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limit = unlimited;
    limit.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    e2e::ProgramRun program(folder);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

    const auto state = program.waitForState(
        [](const nlohmann::json& s) {
            const auto shown = e2e::shownDocuments(s);
            return !shown.empty() && shown.front() == "ui/start.rml";
        },
        kStartTimeout);
    ASSERT_FALSE(e2e::shownDocuments(state).empty())
        << state.dump() << "; exit code " << program.waitForExit(0ms).value_or(-1);
    const auto window = display.waitForWindow(program.pid(), 5s);
    ASSERT_NE(window, 0u);
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

// Start-up without what the window needs fails at once with code 1.
TEST_F(Program, FailedStartUpsEndWithCodeOne)
{
    struct Case {
        const char* name;
        const char* removed; // under the program folder, or null
        std::map<std::string, std::string> environment;
        bool folderInstead = false; // a folder takes the removed file's place
    };
    const Case cases[] = {
        {"no tokens", "Resources/ui/tokens-dark.txt", {}},
        {"no fonts", "Resources/ui/fonts", {}},
        {"no start document", "Resources/ui/start.rml", {}},
        {"a folder for the start document", "Resources/ui/start.rml", {}, true},
        {"no display", nullptr, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}},
    };
    // Held open so that a display starting over cannot be why a run fails.
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    for (const auto& c : cases) {
        folder = e2e::copyProgramFolder("e2e-fail");
        if (c.removed != nullptr)
            std::filesystem::remove_all(folder / c.removed);
        if (c.folderInstead)
            std::filesystem::create_directory(folder / c.removed);
        e2e::ProgramRun program(folder, c.environment);
        EXPECT_EQ(program.waitForExit(kStartTimeout), 1) << c.name;
        std::filesystem::remove_all(folder);
    }
    folder.clear();
}

// Where the system refuses bubblewrap what it needs, WebKit cannot start the page's process and
// ends the program with a fatal error that names no cause. A stand-in for bubblewrap, bound over
// it in a mount namespace of the program's own, fails as bubblewrap does there.
TEST_F(Program, ASandboxThatCannotStartIsSaidInOneLineAndEndsWithCodeOne)
{
    if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root, to give the program a mount namespace with a failing bubblewrap";
    folder = e2e::copyProgramFolder("e2e-sandbox");
    const auto bubblewrap = folder / "bwrap";
    std::ofstream(bubblewrap) << "#!/bin/sh\n"
                                 "echo 'bwrap: No permissions to creating new namespace' >&2\n"
                                 "exit 1\n";
    const auto wrapper = folder / "with-failing-bwrap";
    std::ofstream(wrapper) << "#!/bin/sh\n"
                              "exec unshare -m sh -c 'mount --make-rprivate / && "
                              "mount --bind \"$1\" /usr/bin/bwrap && exec \"$2\"' sh \"$1\" \"$2\"\n";
    for (const auto& file : {bubblewrap, wrapper})
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    e2e::X11Display display;
    ASSERT_TRUE(display.open());

    e2e::ProgramRun program(folder, {}, wrapper, {bubblewrap.string(), (folder / "Fretquill").string()},
                            true);
    ASSERT_EQ(program.waitForExit(kStartTimeout), 1) << program.errors();
    const std::string errors = program.errors();
    const std::string line =
        "Fretquill cannot show its window: the web view's sandbox (bubblewrap) cannot "
        "start; this system probably refuses the unprivileged user namespaces it needs\n";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;
    EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
}

} // namespace
