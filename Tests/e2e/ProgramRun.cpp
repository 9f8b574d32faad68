/*
 * Runs the program under test as a child process and follows it from outside. The constructor
 * builds the child's environment and spawns it; from then on the JSON state file in the run's
 * folder is the channel back, which waitForState polls until a condition holds. The free functions
 * read one such state snapshot, so they see what was true when it was taken, not what the window
 * shows now. The process id and the exit code decide together whether there is still a child to
 * wait for or to kill.
 */
#include "ProgramRun.h"

#include "support/TestPaths.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;

// Gives a test its own copy of the program, so whatever is written beside the executable stays in
// that folder. The executable and Resources are required and throw when absent; the three files in
// the loop are copied only if they exist.
std::filesystem::path copyProgramFolder(const std::string& name)
{
    const auto folder = test::makeTempDir(name);
    const auto source = test::programDir();
    std::filesystem::copy_file(source / "Fretquill", folder / "Fretquill");
    std::filesystem::copy(source / "Resources", folder / "Resources",
                          std::filesystem::copy_options::recursive);
    for (const char* file : {"detection.ini", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"})
        if (std::filesystem::exists(source / file))
            std::filesystem::copy_file(source / file, folder / file);
    return folder;
}

// The environment is layered: the test process's own variables, then the fixed ones set here, then
// the caller's, so a caller can override anything. The child is already running when the
// constructor returns, but it may not have written a state yet.
ProgramRun::ProgramRun(const std::filesystem::path& folder,
                       const std::map<std::string, std::string>& environment,
                       const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       bool captureOutput)
    : stateFile_(folder / "state.json"), outputFile_(folder / "stdout.txt"), errorFile_(folder / "stderr.txt")
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // A state left by an earlier run in the same folder is not this run's.
    std::filesystem::remove(stateFile_);
    variables["FRETQUILL_STATE_FILE"] = stateFile_.string();
    // In a sanitizer build, LeakSanitizer's stop-the-world now and then crashes at the program's
    // exit, while WebKit's and GLib's threads still wind down. Memory errors stay fatal; leaks
    // are checked by the in-process tests.
    std::string& sanitizer = variables["ASAN_OPTIONS"];
    // Options already set are kept, joined by a colon: "abort_on_error=1" becomes
    // "abort_on_error=1:detect_leaks=0".
    sanitizer += std::string(sanitizer.empty() ? "" : ":") + "detect_leaks=0";
    variables["XDG_CONFIG_HOME"] = (folder / "config").string();
    variables["XDG_DATA_HOME"] = (folder / "data").string();
    // WebKit's sandbox leaves a folder per web process in the runtime folder (the cache folder
    // when there is none, ~/.cache by default), and Mesa its shader cache: both go with the folder.
    variables["XDG_CACHE_HOME"] = (folder / "cache").string();
    variables["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
    // Without a test server's variables the program must neither reach the user's own JACK
    // server nor start one.
    const std::string nobody = "fq-none-e2e-" + std::to_string(getpid());
    variables["JACK_NO_START_SERVER"] = "1";
    variables["JACK_DEFAULT_SERVER"] = nobody;
    variables["FRETQUILL_JACK_CLIENT_NAME"] = "fretquill-" + nobody;
    for (const auto& [name, value] : environment) {
        // An empty value removes the variable, so the child sees it as unset rather than empty.
        // {"DISPLAY", ""} thus hides the desktop's display from it.
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables)
        texts.push_back(name + "=" + value);
    // The pointers go into the strings of texts, so that vector must be complete first: growing it
    // would move the strings and leave the pointers dangling. The same holds for words and argv
    // below.
    std::vector<char*> envp;
    for (auto& text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    // A state left by an earlier run in the same folder would pass for this run's.
    std::error_code error;
    std::filesystem::remove(stateFile_, error);
    const std::string path = (program.empty() ? folder / "Fretquill" : program).string();
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without capture the child shares the test's own stdout and stderr. With it, each file is
    // emptied on opening, so it holds this run's output only.
    if (captureOutput) {
        constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(), flags, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), flags, 0644);
    }
    // posix_spawn returns an error number instead of setting errno. A pid of -1 marks a failed
    // start: waitForExit then returns at once without a code, and the destructor has nothing to
    // kill.
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun()
{
    // Once an exit code is stored the child has been reaped and the system may give its pid to
    // another process, so it must not be signalled. Otherwise the waitpid after the kill keeps a
    // zombie from staying behind.
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Returns no value if the child is still running at the timeout; it is left running and can be
// waited for again. A code once found is kept, so later calls answer at once.
std::optional<int> ProgramRun::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !exitCode_) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        // Death by a signal is reported as a shell does, 128 plus the signal number: SIGKILL (9)
        // gives 137.
        if (done == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= end)
            break;
        else
            std::this_thread::sleep_for(10ms);
    }
    return exitCode_;
}

namespace {

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::string ProgramRun::output() const
{
    return contentsOf(outputFile_);
}

std::string ProgramRun::errors() const
{
    return contentsOf(errorFile_);
}

nlohmann::json ProgramRun::state() const
{
    std::ifstream in(stateFile_);
    // Parsing without exceptions turns a missing or half-written file into a discarded value,
    // returned as an empty object. Callers can therefore poll from the very start.
    auto state = nlohmann::json::parse(in, nullptr, false);
    return state.is_discarded() ? nlohmann::json::object() : state;
}

// Returns the last state read even when the time ran out, so the caller must test the condition
// again. The condition must also cope with an empty object.
nlohmann::json ProgramRun::waitForState(const std::function<bool(const nlohmann::json&)>& accept,
                                        std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    auto current = state();
    while (!accept(current) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        current = state();
    }
    return current;
}

std::vector<std::string> shownDocuments(const nlohmann::json& state)
{
    if (!state.contains("shownDocuments"))
        return {};
    return state["shownDocuments"].get<std::vector<std::string>>();
}

// Only the last document of the list counts; one listed before it is not "showing".
bool showing(const nlohmann::json& state, const std::string& document)
{
    const auto documents = shownDocuments(state);
    return !documents.empty() && documents.back() == document;
}

bool visible(const nlohmann::json& state, const std::string& id)
{
    return state.contains("elements") && state["elements"].contains(id);
}

// An absent id and an empty text both give an empty string.
std::string text(const nlohmann::json& state, const std::string& id)
{
    if (!state.contains("texts") || !state["texts"].contains(id))
        return {};
    return state["texts"][id].get<std::string>();
}

std::string focusedId(const nlohmann::json& state)
{
    return state.contains("focus") ? state["focus"]["id"].get<std::string>() : std::string();
}

std::string focusedDocument(const nlohmann::json& state)
{
    return state.contains("focus") ? state["focus"]["document"].get<std::string>() : std::string();
}

std::pair<int, int> centreOf(const nlohmann::json& state, const std::string& id)
{
    const auto& box = state.at("elements").at(id);
    return {box[0].get<int>() + box[2].get<int>() / 2, box[1].get<int>() + box[3].get<int>() / 2};
}

// Gives the MIDI note number. A letter's position in the string is its semitone above C, the
// spaces standing for the notes between; a non-empty accidental adds one. A2 is 9 + 0 + 3 * 12 =
// 45. The state must already show a note, as std::stoi throws on an empty octave.
int targetNote(const nlohmann::json& state)
{
    static const std::string letters = "C D EF G A B";
    const int octave = std::stoi(text(state, "note-octave"));
    return static_cast<int>(letters.find(text(state, "note-letter"))) +
           (text(state, "note-accidental").empty() ? 0 : 1) + (octave + 1) * 12;
}

std::map<std::string, std::string> programEnvironment(const std::filesystem::path& home,
                                                      const std::vector<std::string>& serverVariables)
{
    std::map<std::string, std::string> variables{{"XDG_CONFIG_HOME", home.string()},
                                                 {"XDG_DATA_HOME", home.string()}};
    for (const std::string& assignment : serverVariables) {
        const auto equals = assignment.find('=');
        variables[assignment.substr(0, equals)] = assignment.substr(equals + 1);
    }
    return variables;
}

// The state passed in must already show the first target. With three rounds, the first answer
// waits for "Round 2 / 3", while the last has no next label and waits for the results instead.
nlohmann::json answerEveryRound(ProgramRun& program, nlohmann::json state, int rounds,
                                const std::function<void(int)>& pluck)
{
    using namespace std::chrono_literals;
    for (int round = 1; round <= rounds; ++round) {
        pluck(targetNote(state));
        // A fatal assertion inside pluck leaves only pluck itself, so it has to be looked for here
        // to stop the drill.
        if (::testing::Test::HasFatalFailure())
            return state;
        const std::string next = "Round " + std::to_string(round + 1) + " / " + std::to_string(rounds);
        const auto judged = [&](const nlohmann::json& s) {
            return round < rounds ? text(s, "round-label") == next : visible(s, "result-accuracy");
        };
        state = program.waitForState(judged, 15s);
        if (!judged(state)) {
            ADD_FAILURE() << "round " << round << " not judged right: " << state.dump();
            return state;
        }
    }
    return state;
}

// An existing folder is reused with its contents, so files of earlier runs stay until overwritten.
std::filesystem::path testOutputFolder(const std::string& name)
{
    const auto folder = std::filesystem::path(FRETQUILL_PROGRAM_DIR).parent_path() / "test-output" / name;
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace e2e
