#include "ProgramRun.h"
#include "X11Display.h"
#include "platform/DeveloperTools.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 30s;

// A loopback port nothing listens on just now.
int freeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

bool listening(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

// The environments of the processes the program started (WebKit's network process, the sandbox
// of its web process), "NAME=value" each.
std::vector<std::vector<std::string>> childEnvironments(pid_t parent)
{
    std::vector<std::vector<std::string>> environments;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t ppid = 0;
        // The name is in parentheses and has no spaces in the processes looked for.
        if (!(stat >> pid >> name >> state >> ppid) || ppid != parent)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::vector<std::string> variables;
        for (std::string variable; std::getline(environ, variable, '\0');)
            variables.push_back(variable);
        environments.push_back(variables);
    }
    return environments;
}

class Inspector : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
        if (platform::kDeveloperTools)
            GTEST_SKIP() << "built with FRETQUILL_DEVELOPER_TOOLS, which keeps the inspectors";
    }
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    // The start page, with the message that no audio device opened (no JACK server here, and
    // maybe no sound card) gone if it came.
    static nlohmann::json waitForStartPage(e2e::ProgramRun& program, e2e::X11Display& display)
    {
        auto state = program.waitForState(
            [](const nlohmann::json& s) {
                const auto shown = e2e::shownDocuments(s);
                return !shown.empty() && shown.front() == "ui/start.rml";
            },
            kStartTimeout);
        if (e2e::showing(state, "ui/message.rml")) {
            e2e::pressKey(display.waitForWindow(program.pid(), 5s), "Escape");
            state = program.waitForState(
                [](const nlohmann::json& s) { return e2e::showing(s, "ui/start.rml"); }, 5s);
        }
        return state;
    }

    std::filesystem::path folder;
};

// With either variable set, WebKit would serve the page's inspector on that port to every local
// user; the program must not let it.
TEST_F(Inspector, NoInspectorServerListensWhateverTheEnvironmentAsks)
{
    folder = e2e::copyProgramFolder("e2e-inspector-server");
    const int port = freeLoopbackPort();
    const int httpPort = freeLoopbackPort();
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    e2e::ProgramRun program(folder,
                            {{"WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + std::to_string(port)},
                             {"WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + std::to_string(httpPort)}});
    const auto state = waitForStartPage(program, display);
    ASSERT_TRUE(e2e::showing(state, "ui/start.rml")) << state.dump();

    EXPECT_FALSE(listening(port));
    EXPECT_FALSE(listening(httpPort));
    const auto children = childEnvironments(program.pid());
    EXPECT_FALSE(children.empty());
    for (const auto& variables : children)
        for (const auto& variable : variables)
            EXPECT_EQ(variable.rfind("WEBKIT_INSPECTOR", 0), std::string::npos) << variable;
}

// GTK's own inspector comes up as a second window, on Ctrl+Shift+I or Ctrl+Shift+D or, with
// GTK_DEBUG=interactive, at start: the program keeps to its one window.
TEST_F(Inspector, NeitherItsKeysNorGtkDebugOpenTheGtkInspector)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* keys;
    };
    const Case cases[] = {
        {"the keys", {}, "ctrl+shift+i ctrl+shift+d"},
        {"GTK_DEBUG=interactive", {{"GTK_DEBUG", "interactive"}}, nullptr},
    };
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    for (const auto& c : cases) {
        folder = e2e::copyProgramFolder("e2e-inspector-keys");
        e2e::ProgramRun program(folder, c.environment);
        auto state = waitForStartPage(program, display);
        ASSERT_TRUE(e2e::showing(state, "ui/start.rml")) << c.name << ": " << state.dump();
        const auto window = display.waitForWindow(program.pid(), 5s);
        ASSERT_NE(window, 0u) << c.name;

        if (c.keys != nullptr) {
            ASSERT_TRUE(e2e::pressKey(window, c.keys));
        }
        // The click comes after the keys: once its page shows, the keys have been handled.
        ASSERT_TRUE(e2e::visible(state, "about")) << state.dump();
        const auto [x, y] = e2e::centreOf(state, "about");
        ASSERT_TRUE(e2e::clickAt(window, x, y));
        state =
            program.waitForState([](const nlohmann::json& s) { return e2e::showing(s, "ui/about.rml"); }, 5s);
        ASSERT_TRUE(e2e::showing(state, "ui/about.rml")) << c.name << ": " << state.dump();
        std::this_thread::sleep_for(1s);
        EXPECT_EQ(display.windowsOf(program.pid()), std::vector<unsigned long>{window}) << c.name;
        std::filesystem::remove_all(folder);
    }
    folder.clear();
}

} // namespace
