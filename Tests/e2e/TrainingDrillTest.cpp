#include "ProgramRun.h"
#include "X11Display.h"

#include "support/JackClient.h"
#include "support/JackServer.h"
#include "support/RenderedGuitar.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kStartTimeout = 30s;
constexpr auto kJudgeTimeout = 15s;
constexpr int kE2 = 40;
constexpr int kA2 = 45;

// Where the screenshots and the measured figures go.
fs::path outputFolder()
{
    const fs::path folder = fs::path(FRETQUILL_PROGRAM_DIR).parent_path() / "test-output" / "training-drill";
    fs::create_directories(folder);
    return folder;
}

bool showing(const nlohmann::json& state, const std::string& document)
{
    const auto documents = e2e::shownDocuments(state);
    return !documents.empty() && documents.back() == document;
}

bool visible(const nlohmann::json& state, const std::string& id)
{
    return state.contains("elements") && state["elements"].contains(id);
}

std::string text(const nlohmann::json& state, const std::string& id)
{
    if (!state.contains("texts") || !state["texts"].contains(id)) {
        return {};
    }
    return state["texts"][id].get<std::string>();
}

std::pair<int, int> centreOf(const nlohmann::json& state, const std::string& id)
{
    const auto& box = state.at("elements").at(id);
    return {box[0].get<int>() + box[2].get<int>() / 2, box[1].get<int>() + box[3].get<int>() / 2};
}

// The target as the page shows it ("C", "♯", "4") turned back into a MIDI note.
int targetNote(const nlohmann::json& state)
{
    static const std::string letters = "C D EF G A B";
    const std::string letter = text(state, "note-letter");
    const bool sharp = !text(state, "note-accidental").empty();
    const int octave = std::stoi(text(state, "note-octave"));
    return static_cast<int>(letters.find(letter)) + (sharp ? 1 : 0) + (octave + 1) * 12;
}

// CPU time (user + system) of a process and all its descendants, in clock ticks.
long long treeCpuTicks(pid_t root)
{
    std::map<pid_t, std::pair<pid_t, long long>> processes;  // pid -> (parent, ticks)
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // Fields after the command name, which is in parentheses and may hold spaces.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string state;
        pid_t parent = 0;
        long long skip = 0, user = 0, system = 0;
        fields >> state >> parent;
        for (int i = 0; i < 9; ++i) {
            fields >> skip;
        }
        fields >> user >> system;
        processes[std::stoi(name)] = {parent, user + system};
    }
    long long total = 0;
    std::vector<pid_t> pending{root};
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (const auto found = processes.find(pid); found != processes.end()) {
            total += found->second.second;
        }
        for (const auto& [child, info] : processes) {
            if (info.first == pid) {
                pending.push_back(child);
            }
        }
    }
    return total;
}

// A private JACK server, Fretquill started from a copy of its folder on that server with a
// three-note session over the two open low strings, and a JACK client playing rendered
// guitar notes into the app's input.
class TrainingDrill : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
        }
        ASSERT_TRUE(server.running()) << server.log();
        folder = e2e::copyProgramFolder("e2e-training");
        std::ofstream(folder / "detection.ini") << "[Session]\nNotesPerSession = 3\n";

        // Fretboard mode without reference notes, on the open A and low E strings.
        fs::create_directories(configHome / "Fretquill");
        std::ofstream(configHome / "Fretquill" / "settings.ini") << "[Training]\n"
                                                                   "Mode=fretboard\n"
                                                                   "PlayReferenceNote=false\n"
                                                                   "Selection/Strings=000011\n"
                                                                   "Selection/FretFrom=0\n"
                                                                   "Selection/FretTo=0\n";
    }

    void TearDown() override
    {
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::map<std::string, std::string> environment() const
    {
        std::map<std::string, std::string> variables{{"XDG_CONFIG_HOME", configHome.string()}};
        for (const std::string& assignment : server.environment()) {
            const auto equals = assignment.find('=');
            variables[assignment.substr(0, equals)] = assignment.substr(equals + 1);
        }
        return variables;
    }

    void click(e2e::ProgramRun& program, unsigned long window, const std::string& id)
    {
        const auto state = program.waitForState([&](const nlohmann::json& s) { return visible(s, id); }, 5s);
        ASSERT_TRUE(visible(state, id)) << id << ": " << state.dump();
        const auto [x, y] = centreOf(state, id);
        ASSERT_TRUE(e2e::clickAt(window, x, y));
    }

    void screenshot(unsigned long window, const std::string& name)
    {
        // The state file follows a paint; give the X server's copy of the window a moment too.
        std::this_thread::sleep_for(500ms);
        const fs::path file = outputFolder() / (name + ".png");
        const std::string command = "import -window " + std::to_string(window) + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

    void pluck(int midiNote)
    {
        guitar.waitUntilPlayed(10s);
        guitar.play(renderer.note(midiNote, 1.5, 0.05));
    }

    test::JackServer server;
    fs::path configHome = test::makeTempDir("e2e-training-config");
    fs::path folder;
    test::JackClient guitar{"guitar"};
    test::RenderedGuitar renderer{44100.0};
};

TEST_F(TrainingDrill, PluckedNotesRunADrillFromSetupToResults)
{
    e2e::ProgramRun program(folder, environment());
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    auto state = program.waitForState([](const nlohmann::json& s) { return showing(s, "ui/start.rml"); },
                                      kStartTimeout);
    ASSERT_TRUE(showing(state, "ui/start.rml")) << state.dump();
    const auto window = display.waitForWindow(program.pid(), 5s);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(guitar.connectOutputTo("^PortAudio.*:in_0$")) << "the app has no JACK input";

    click(program, window, "start-training");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "start"); }, 5s);
    ASSERT_TRUE(showing(state, "ui/training.rml")) << state.dump();
    EXPECT_EQ(text(state, "selection-status"), "2 different notes, E2 to A2");
    screenshot(window, "setup");

    click(program, window, "start");
    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "note-letter"); }, 5s);
    ASSERT_TRUE(visible(state, "note-letter")) << state.dump();
    EXPECT_EQ(text(state, "round-label"), "Round 1 / 3");
    screenshot(window, "round");

    // A wrong note first: the other open string. The meter moves while the drill runs; the
    // whole process tree's CPU is measured over the plucks that follow.
    const int first = targetNote(state);
    const int wrong = first == kE2 ? kA2 : kE2;
    const long long ticksBefore = treeCpuTicks(program.pid());
    const auto measureStart = std::chrono::steady_clock::now();
    pluck(wrong);
    state = program.waitForState(
        [](const nlohmann::json& s) { return text(s, "feedback-text").rfind("Heard ", 0) == 0; }, kJudgeTimeout);
    EXPECT_EQ(text(state, "feedback-text"), wrong == kE2 ? "Heard E2" : "Heard A2") << state.dump();
    EXPECT_EQ(text(state, "feedback-detail"), "try again");
    guitar.waitUntilPlayed(10s);
    std::this_thread::sleep_for(2s);
    const long long ticksAfter = treeCpuTicks(program.pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measureStart).count();
    const double cpuPercent = 100.0 * static_cast<double>(ticksAfter - ticksBefore) /
                              static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
    RecordProperty("cpu_percent_of_one_core", std::to_string(cpuPercent));
    std::ofstream(outputFolder() / "figures.txt") << "cpu_percent_of_one_core " << cpuPercent << "\n";
    // A figure to read, not a pass mark: the target (under 10 % of one core) is checked by hand.

    // Then the right note of every round, read from the page each time.
    for (int round = 1; round <= 3; ++round) {
        const std::string label = "Round " + std::to_string(round) + " / 3";
        state = program.waitForState([&](const nlohmann::json& s) { return text(s, "round-label") == label; }, 5s);
        ASSERT_EQ(text(state, "round-label"), label) << state.dump();
        pluck(targetNote(state));
        state = program.waitForState(
            [&](const nlohmann::json& s) {
                return text(s, "feedback-text") == "Correct" || visible(s, "result-accuracy");
            },
            kJudgeTimeout);
        ASSERT_TRUE(text(state, "feedback-text") == "Correct" || visible(state, "result-accuracy"))
            << state.dump();
    }

    state = program.waitForState([](const nlohmann::json& s) { return visible(s, "result-accuracy"); }, 5s);
    ASSERT_TRUE(visible(state, "result-accuracy")) << state.dump();
    EXPECT_EQ(text(state, "result-title"), "2/3 notes found");
    EXPECT_EQ(text(state, "result-accuracy"), "67%");
    EXPECT_EQ(text(state, "result-first-try"), "2 of 3 first try");
    screenshot(window, "results");

    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

}  // namespace
