#include "ProgramRun.h"
#include "core/Version.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono_literals;

constexpr auto kExitTimeout = 30s;

std::set<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// No display is given: the answer must come before anything that would need one, and before the
// settings folder, the practice history or the state file are touched.
TEST(ProgramOutput, HelpAndVersionAnswerOnStdoutAndEndWithCodeZeroWithoutStartingAnything)
{
    struct Case {
        const char* argument;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"--help", "Usage: fretquill [--help | --version]\n"},
        {"--version", std::string("Fretquill ") + app::kVersion + "\n"},
    };
    for (const auto& c : cases) {
        const test::TempDir folder("e2e-arguments");
        const std::map<std::string, std::string> environment{
            {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"HOME", (folder / "home").string()}};
        e2e::ProgramRun program(folder.path(), environment, test::programDir() / "Fretquill", {c.argument},
                                true);
        ASSERT_EQ(program.waitForExit(kExitTimeout), 0) << c.argument << ": " << program.errors();
        EXPECT_EQ(program.output().substr(0, c.expectedStart.size()), c.expectedStart) << c.argument;
        EXPECT_EQ(program.errors(), "") << c.argument;
        EXPECT_EQ(entriesOf(folder.path()), (std::set<std::string>{"stdout.txt", "stderr.txt"}))
            << c.argument << ": no settings, data or state may be written";
    }
}

// Without a sound card (the ALSA configuration below names a device ALSA cannot load, on every
// machine) and without a JACK server, ALSA and JACK complain at every start. The program says
// nothing of it unless asked to; the start-up fails for want of a display, after the audio has
// been set up.
TEST(ProgramOutput, TheAudioLibrariesMessagesReachStderrOnlyWithFretquillDebug)
{
    const auto alsaConfig = test::sourceDir() / "Tests" / "support" / "fixtures" / "alsa-unloadable.conf";
    for (const bool debug : {false, true}) {
        const test::TempDir folder("e2e-library-messages");
        std::map<std::string, std::string> environment{
            {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ALSA_CONFIG_PATH", alsaConfig.string()}};
        environment["FRETQUILL_DEBUG"] = debug ? "1" : "";
        e2e::ProgramRun program(folder.path(), environment, test::programDir() / "Fretquill", {}, true);
        ASSERT_EQ(program.waitForExit(kExitTimeout), 1) << program.errors();
        const std::string errors = program.errors();
        if (!debug) {
            // Only our own log's lines ("[error] Failed to open the display").
            std::istringstream lines(errors);
            for (std::string line; std::getline(lines, line);)
                EXPECT_EQ(line.substr(0, 8), "[error] ") << errors;
        } else {
            EXPECT_NE(errors.find("[debug] ALSA "), std::string::npos) << errors;
            EXPECT_NE(errors.find("[debug] JACK "), std::string::npos) << errors;
            EXPECT_EQ(errors.find("\nALSA lib"), std::string::npos) << errors;
        }
    }
}

} // namespace
