/*
 * Runs the real program and works its audio settings page by clicks, with a JACK server, without
 * any audio, and with a server that stops and comes back. The fixture supplies the display, a copy
 * of the program folder and a settings folder; each test decides on its own server and starts the
 * program with the matching environment. openWindow comes first, as click and screenshot use the
 * window it finds. Results are read from the page's state, from settings.ini and, for the restart,
 * from the ports on the JACK server.
 */
#include "ProgramRun.h"
#include "X11Display.h"
#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartTimeout = 30s;

using e2e::text;
using e2e::visible;

// Fretquill from a copy of its folder with its own settings folder, and the page it shows.
class AudioSettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
        }
        ASSERT_TRUE(display.open());
        folder = e2e::copyProgramFolder("e2e-audio-settings");
    }
    void TearDown() override
    {
        // Still empty when SetUp skipped or failed before the copy, and then there is nothing to
        // remove.
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    // A null server adds no variables for JACK, which is how a test runs the program without a
    // server of its own.
    std::map<std::string, std::string> environment(const test::JackServer* server) const
    {
        return e2e::programEnvironment(configHome.path(), server != nullptr ? server->environment()
                                                                            : std::vector<std::string>{});
    }

    nlohmann::json waitFor(e2e::ProgramRun& program, const std::function<bool(const nlohmann::json&)>& accept)
    {
        return program.waitForState(accept, 10s);
    }

    // Waits for the element itself, so a test may click through several pages in a row without a
    // wait between the clicks.
    void click(e2e::ProgramRun& program, const std::string& id)
    {
        const auto state = waitFor(program, [&](const nlohmann::json& s) { return visible(s, id); });
        ASSERT_TRUE(visible(state, id)) << id << ": " << state.dump();
        const auto [x, y] = e2e::centreOf(state, id);
        ASSERT_TRUE(e2e::clickAt(window, x, y));
    }

    void screenshot(const std::string& name)
    {
        // The state can be ahead of what the X server shows, so the picture is taken a little
        // later.
        std::this_thread::sleep_for(500ms);
        const fs::path file = e2e::testOutputFolder("audio-settings") / (name + ".png");
        const std::string command = "import -window " + std::to_string(window) + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    void openWindow(e2e::ProgramRun& program)
    {
        // Starting the program takes longer than a page change, hence a longer limit than waitFor
        // has.
        const auto state = program.waitForState(
            [](const nlohmann::json& s) { return visible(s, "start-training"); }, kStartTimeout);
        ASSERT_TRUE(visible(state, "start-training")) << state.dump();
        window = display.waitForWindow(program.pid(), 5s);
        ASSERT_NE(window, 0u);
    }

    e2e::X11Display display;
    unsigned long window = 0;
    test::TempDir configHome{"e2e-audio-settings-config"};
    fs::path folder;
};

TEST_F(AudioSettingsPage, FromTheStartPageApplyOnJackSaysAppliedAndSaved)
{
    // Declared before the program, so it is destroyed after it: the server outlives the program
    // even when an ASSERT leaves the test early.
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    e2e::ProgramRun program(folder, environment(&server));
    ASSERT_NO_FATAL_FAILURE(openWindow(program));

    click(program, "audio-settings");
    auto state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "apply"); });
    ASSERT_TRUE(e2e::showing(state, "ui/audio_settings.rml")) << state.dump();
    click(program, "apply");
    // Any text ends the wait, an error as well, so a failed Apply shows its own message in the
    // comparison below.
    state = waitFor(program, [](const nlohmann::json& s) { return !text(s, "status").empty(); });
    EXPECT_EQ(text(state, "status"), "Audio settings applied and saved") << state.dump();
    screenshot("jack");

    // Read while the program is still running, so the setting must have been saved by then and not
    // on exit.
    std::ifstream saved(configHome / "Fretquill" / "settings.ini");
    const std::string settings{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    EXPECT_NE(settings.find("HostApi=JACK Audio Connection Kit"), std::string::npos) << settings;

    click(program, "back");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "start-training"); });
    EXPECT_TRUE(e2e::showing(state, "ui/start.rml")) << state.dump();
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

// Without any audio (no JACK server, and the test machines have no sound card) the start-up
// advice and the training page's banner lead to the page, and back returns to where the user
// came from.
TEST_F(AudioSettingsPage, WithoutAudioTheAdviceAndTheBannerLeadToThePageAndBackReturns)
{
    e2e::ProgramRun program(folder, environment(nullptr));
    ASSERT_NO_FATAL_FAILURE(openWindow(program));
    const auto advice = waitFor(program, [](const nlohmann::json& s) { return visible(s, "message-text"); });
    // Any other text, or none, skips the test: the messages expected below appear only where no
    // device can be opened.
    if (text(advice, "message-text").find("No audio device could be opened") == std::string::npos) {
        GTEST_SKIP() << "this machine has an audio device of its own";
    }

    click(program, "message-action");
    auto state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "apply"); });
    // The whole list is compared, so the page must stand alone, with neither the advice nor the
    // start page left beside it.
    ASSERT_EQ(e2e::shownDocuments(state), std::vector<std::string>{"ui/audio_settings.rml"}) << state.dump();
    click(program, "apply");
    state = waitFor(program, [](const nlohmann::json& s) { return !text(s, "status").empty(); });
    EXPECT_EQ(text(state, "status"), "Failed to open audio device: No output device available")
        << state.dump();
    screenshot("no-server");
    click(program, "back");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "start-training"); });
    ASSERT_TRUE(e2e::showing(state, "ui/start.rml")) << state.dump();

    // The same page is now entered from training, so that the same back button has to lead
    // somewhere else than before.
    click(program, "start-training");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "no-audio-settings"); });
    ASSERT_TRUE(visible(state, "no-audio-settings")) << state.dump();
    click(program, "no-audio-settings");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "apply"); });
    ASSERT_TRUE(e2e::showing(state, "ui/audio_settings.rml")) << state.dump();
    click(program, "back");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "no-audio-settings"); });
    EXPECT_TRUE(e2e::showing(state, "ui/training.rml")) << state.dump();

    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

// JACK is the only audio (ALSA sees no device) and its server stops while the app runs, then
// starts again: the training page names the stopped server, the audio settings page says why it
// has nothing to offer, then finds the devices settings.ini names again and Apply keeps them, and
// the app's JACK ports keep their names, so a patch made by name can be made again.
TEST_F(AudioSettingsPage, AfterAJackRestartTheSavedDevicesAndThePortNamesComeBack)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    fs::create_directories(configHome / "Fretquill");
    // Written before the program starts, so the devices are already named in the file and the
    // restart is tested against known values.
    std::ofstream(configHome / "Fretquill" / "settings.ini")
        << "[Audio]\nHostApi=JACK Audio Connection Kit\nInputDevice=system\nOutputDevice=system\n";
    auto variables = environment(&server);
    // Points ALSA at another configuration, so that a sound card in the machine cannot take the
    // place of the stopped server.
    variables["ALSA_CONFIG_PATH"] = (test::sourceDir() / "Tests/support/fixtures/alsa-none.conf").string();
    e2e::ProgramRun program(folder, variables);
    ASSERT_NO_FATAL_FAILURE(openWindow(program));

    const std::string client = server.appClientName();
    // Each call connects a new observer, because one made before the server was killed would have
    // lost its connection. The names are sorted so that the order in which JACK lists them does
    // not matter.
    const auto ports = [&] {
        test::JackClient observer("observer");
        std::vector<std::string> names = observer.findPorts("^" + client + ":");
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> opened = {client + ":in_0", client + ":in_1", client + ":out_0",
                                             client + ":out_1"};
    // The list before any Apply is the measure for the two later calls: two inputs and two outputs
    // under the same client name.
    EXPECT_EQ(ports(), opened);
    click(program, "audio-settings");
    click(program, "apply");
    auto state = waitFor(program, [](const nlohmann::json& s) { return !text(s, "status").empty(); });
    EXPECT_EQ(text(state, "status"), "Audio settings applied and saved") << state.dump();
    EXPECT_EQ(ports(), opened) << "after Apply";
    click(program, "back");

    // Stopped while the start page is shown, so the training page opens when the server is already
    // gone.
    server.kill();
    click(program, "start-training");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "server-gone-text"); }, 15s);
    ASSERT_TRUE(visible(state, "server-gone-text")) << state.dump();
    EXPECT_EQ(text(state, "server-gone-text"),
              "The JACK audio server stopped. Start it again, then press Apply in the audio settings.");
    screenshot("server-stopped-training");
    // Looked at while the server is down, and left (back applies, which finds nothing).
    click(program, "no-audio-settings");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "apply"); });
    ASSERT_TRUE(e2e::showing(state, "ui/audio_settings.rml")) << state.dump();
    // A second wait, since the page may be up before it has found out that there are no devices.
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "no-devices"); });
    // rfind with position 0 looks only at the start of the text: it gives 0 when the text begins
    // with this sentence, whatever advice follows.
    EXPECT_EQ(text(state, "no-devices").rfind("No audio devices were found.", 0), 0u) << state.dump();
    screenshot("no-devices");
    click(program, "back");
    state = waitFor(program, [](const nlohmann::json& s) { return visible(s, "no-audio-settings"); });
    ASSERT_TRUE(e2e::showing(state, "ui/training.rml")) << state.dump();

    // The program was not restarted, so it has to find the new server from within the running
    // process.
    ASSERT_TRUE(server.start()) << server.log();
    click(program, "no-audio-settings");
    click(program, "apply");
    state = waitFor(program, [](const nlohmann::json& s) { return !text(s, "status").empty(); });
    EXPECT_EQ(text(state, "status"), "Audio settings applied and saved") << state.dump();
    EXPECT_FALSE(visible(state, "no-devices"));
    // Read again after Apply: the visit without a server must not have replaced the saved devices
    // with empty or other names.
    const std::string saved = [&] {
        std::ifstream file(configHome / "Fretquill" / "settings.ini");
        return std::string{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }();
    // The line breaks on both sides make the whole line count: "InputDevice=system2" would not
    // match.
    EXPECT_NE(saved.find("\nInputDevice=system\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nOutputDevice=system\n"), std::string::npos) << saved;
    EXPECT_EQ(ports(), opened) << "after the restart";

    click(program, "back");
    // Waits for both conditions at once, as the training page can be shown a moment before its
    // banner has gone.
    state = waitFor(program,
                    [](const nlohmann::json& s) { return visible(s, "start") && !visible(s, "no-audio"); });
    EXPECT_FALSE(visible(state, "no-audio")) << state.dump();
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
