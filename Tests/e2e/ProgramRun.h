#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// A copy of the program folder (program, Resources, detection.ini) that a test may change.
std::filesystem::path copyProgramFolder(const std::string& name);

// The Fretquill program started from a program folder, with the state hook pointed at a file
// in that folder. Killed (with its web processes gone with it) if still running at the end.
class ProgramRun {
public:
    // Variables in environment replace the inherited ones; an empty value removes one. Unless
    // environment names a JACK server (JackServer::environment), the program sees none. The
    // program is folder/Fretquill unless another one is named (an installed copy, say); the
    // state file and the settings folder are in folder either way. With captureOutput, what the
    // program prints goes to files in folder (output(), errors()) instead of the test's own.
    ProgramRun(const std::filesystem::path& folder,
               const std::map<std::string, std::string>& environment = {},
               const std::filesystem::path& program = {}, const std::vector<std::string>& arguments = {},
               bool captureOutput = false);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }

    // The exit code, or none when the program is still running after timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    // What the program printed to stdout and stderr so far (captureOutput only).
    std::string output() const;
    std::string errors() const;

    // What the shell last wrote to the state file (empty object before the first write).
    nlohmann::json state() const;
    // Polls the state until accept returns true; the last state read either way.
    nlohmann::json waitForState(const std::function<bool(const nlohmann::json&)>& accept,
                                std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path stateFile_;
    std::filesystem::path outputFile_;
    std::filesystem::path errorFile_;
};

// The documents the page reports as shown, bottom first.
std::vector<std::string> shownDocuments(const nlohmann::json& state);
// The topmost shown document is this one.
bool showing(const nlohmann::json& state, const std::string& document);
// The page reported a box for the element with this id (it is shown).
bool visible(const nlohmann::json& state, const std::string& id);
// The element's text as the page reported it; empty when none was.
std::string text(const nlohmann::json& state, const std::string& id);
// The id of the element that has the keyboard focus ("" when it has none, or no element does)
// and the document it is in ("" when no element has the focus, or the window does not).
std::string focusedId(const nlohmann::json& state);
std::string focusedDocument(const nlohmann::json& state);
// The centre of the element's box, in window coordinates.
std::pair<int, int> centreOf(const nlohmann::json& state, const std::string& id);
// The drill's target as the page shows it ("C", "♯", "4") turned back into a MIDI note.
int targetNote(const nlohmann::json& state);
// Plucks each round's note, as the page shows it, until the results are up (a round is judged
// when the counter moves on, since "Correct" may still be the previous round's); the last state.
// A round not judged within 15 s fails the test.
nlohmann::json answerEveryRound(ProgramRun& program, nlohmann::json state, int rounds,
                                const std::function<void(int)>& pluck);
// A program's environment: its settings and practice history under home, plus a JACK server's
// variables ("NAME=value", which win).
std::map<std::string, std::string> programEnvironment(const std::filesystem::path& home,
                                                      const std::vector<std::string>& serverVariables);
// build/<preset>/test-output/<name>, created, for screenshots and measured figures.
std::filesystem::path testOutputFolder(const std::string& name);

} // namespace e2e
