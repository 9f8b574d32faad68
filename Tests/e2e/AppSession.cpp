/*
 * Drives the program from outside for the end-to-end tests: its state is read through ProgramRun,
 * while clicks, screenshots and the closing request go to its X window. SetUp prepares the server,
 * the display and the program's folder; a test then writes any settings and starts the program
 * itself. openStartPage sets the window that click, close and the screenshots work on, so it has
 * to run before them. pluck is heard by the app only once the guitar is connected, which
 * openTrainingPage does.
 */
#include "AppSession.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;
// Held 1.5 s, then released: TimGM6mb's guitars are silent 0.4 s after the release.
constexpr double kPluckSeconds = 2.0;

} // namespace

void AppSession::SetUp()
{
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    }
    ASSERT_TRUE(server.running()) << server.log();
    ASSERT_TRUE(display.open());
    folder = copyProgramFolder("e2e-" + outputName_);
    std::ofstream(folder / "detection.ini") << "[Session]\nNotesPerSession = 3\n";
}

void AppSession::TearDown()
{
    // TearDown also runs after a SetUp that skipped or failed; the folder is still empty if that
    // happened before the copy.
    if (!folder.empty()) {
        std::filesystem::remove_all(folder);
    }
}

void AppSession::writeSettings(const std::string& text) const
{
    // Opening a file for writing does not create its folder, and the program has not run yet to
    // make it.
    std::filesystem::create_directories(configHome / "Fretquill");
    std::ofstream(configHome / "Fretquill" / "settings.ini") << text;
}

std::string AppSession::savedSettings() const
{
    // A file that cannot be opened gives an empty string, not a failure.
    std::ifstream saved(configHome / "Fretquill" / "settings.ini");
    return {std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> AppSession::environment() const
{
    return programEnvironment(configHome.path(), server.environment());
}

void AppSession::openStartPage(ProgramRun& program)
{
    // Only the first document is compared, so the wait also ends when the start-up message is
    // listed after the start page. The size is tested first because an empty list has no element
    // 0.
    const auto state = program.waitForState(
        [](const nlohmann::json& s) {
            return shownDocuments(s).size() >= 1 && shownDocuments(s)[0] == "ui/start.rml";
        },
        kStartTimeout);
    ASSERT_FALSE(shownDocuments(state).empty()) << state.dump();
    window = display.waitForWindow(program.pid(), 5s);
    ASSERT_NE(window, 0u);
    if (showing(state, "ui/message.rml")) {
        click(program, "close");
    }
    const auto start =
        program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); }, 5s);
    ASSERT_TRUE(showing(start, "ui/start.rml")) << start.dump();
}

void AppSession::openTrainingPage(ProgramRun& program)
{
    // An ASSERT leaves only the function it stands in; this wrapper stops here too when the start
    // page failed.
    ASSERT_NO_FATAL_FAILURE(openStartPage(program));
    ASSERT_TRUE(guitar.connectOutputTo("^" + server.appClientName() + ":in_0$"))
        << "the app has no JACK input";
    click(program, "start-training");
    const auto training =
        program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    ASSERT_TRUE(showing(training, "ui/training.rml")) << training.dump();
}

void AppSession::close(ProgramRun& program)
{
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

void AppSession::click(ProgramRun& program, const std::string& id, bool shift)
{
    const auto state = program.waitForState([&](const nlohmann::json& s) { return visible(s, id); }, 5s);
    ASSERT_TRUE(visible(state, id)) << id << ": " << state.dump();
    // The position comes from the same state that showed the element, after the wait, so a page
    // change before it cannot leave old coordinates.
    const auto [x, y] = centreOf(state, id);
    ASSERT_TRUE(clickAt(window, x, y, shift));
}

void AppSession::screenshot(const std::string& name)
{
    // The state file follows a paint; give the X server's copy of the window a moment too.
    std::this_thread::sleep_for(500ms);
    const std::filesystem::path file = testOutputFolder(outputName_) / (name + ".png");
    const std::string command = "import -window " + std::to_string(window) + " '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void AppSession::screenshotWithPopups(const std::string& name)
{
    std::this_thread::sleep_for(500ms);
    // The crop follows the window's size: 800 by 600 gives "800x600+0+0".
    const auto [width, height] = display.windowSize(window);
    const std::filesystem::path file = testOutputFolder(outputName_) / (name + ".png");
    // Without a window manager the window sits at the screen's top left corner.
    const std::string command = "import -window root -crop " + std::to_string(width) + "x" +
                                std::to_string(height) + "+0+0 +repage '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

void AppSession::pluck(int midiNote)
{
    ASSERT_TRUE(guitar.waitUntilPlayed(10s)) << "the previous pluck is still playing";
    guitar.play(renderer.note(midiNote, kPluckSeconds, 0.05));
}

} // namespace e2e
