/*
 * Checks what an install step leaves on disk and that it works from there. The hardening test
 * reads the built binaries with readelf; the others install the build into a temporary prefix of
 * their own and then inspect the tree, start the program through its link, or run the detector by
 * name through PATH. Outside tools do much of the judging, so paths go through quoting, exit codes
 * come back as numbers, and printed text is read back from pipes or from files in the run folder.
 */
#include "ProgramRun.h"
#include "X11Display.h"
#include "support/RenderedGuitar.h"
#include "support/TestPaths.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Names the desktop, metainfo and icon files, and is also the Icon value and the window class, so
// all of these must change together.
const std::string kAppId = "org.fretquill.Fretquill";

int shell(const std::string& command)
{
    // system() returns a wait status, not the exit code: exit code 3 arrives as 768 on Linux and
    // is unpacked to 3. A shell ended by a signal gives -1, which no expected code equals.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path)
{
    // Single quotes keep spaces and $ literal; the path itself must hold no single quote.
    return "'" + path.string() + "'";
}

std::string slurp(const fs::path& path)
{
    // A file that cannot be opened reads as "", the same as an empty one.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of a key in a desktop entry ("" when it has none).
std::string entryValue(const std::string& entry, const std::string& key)
{
    // The first matching line wins, whatever its group. Matching "Exec=" at position 0 passes over
    // "TryExec=fretquill".
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

// Every file and link under root, relative to it.
std::set<std::string> filesUnder(const fs::path& root)
{
    // is_directory() follows links, so a link to a directory needs the second test to be listed;
    // the iterator does not descend into it. Empty directories leave no trace in the result.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(root).string());
    return files;
}

// What a command printed on stdout.
std::string outputOf(const std::string& command)
{
    // Stderr and the exit code are not captured, and a pipe that cannot be opened gives "", so a
    // tool that fails to run shows up as a missing search text.
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

// Optimised builds are hardened as Debian builds its packages: every relocation bound at load
// and then read-only, fortified libc calls, a stack protector.
TEST(Hardening, TheProgramsBindAtLoadAndCallFortifiedFunctions)
{
    if (!FRETQUILL_HARDENED)
        GTEST_SKIP() << "built without FRETQUILL_HARDENING, or not optimised";
    for (const char* program : {"Fretquill", "fretquill-detect"}) {
        const std::string path = quoted(test::programDir() / program);
        const std::string dynamic = outputOf("readelf -d -W " + path);
        // BIND_NOW and the GNU_RELRO segment belong together: only when all relocations are
        // resolved at load can the whole offset table be made read-only.
        EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos) << program << "\n" << dynamic;
        EXPECT_NE(outputOf("readelf -l -W " + path).find("GNU_RELRO"), std::string::npos) << program;
        const std::string symbols = outputOf("readelf --dyn-syms -W " + path);
        EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << program;
        // Without a leading underscore the text matches __printf_chk as well as __fprintf_chk; the
        // @ starts the symbol's version.
        EXPECT_NE(symbols.find("printf_chk@"), std::string::npos) << program;
    }
}

class Install : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, and after the test body's locals, such as the running
    // program, are destroyed.
    void TearDown() override
    {
        fs::remove_all(prefix);
        fs::remove_all(folder);
    }

    fs::path prefix = test::makeTempDir("e2e-install-prefix");
    fs::path folder = test::makeTempDir("e2e-install-run");
};

TEST_F(Install, IntoAPrefixGivesTheProgramFolderLinksAndDesktopFilesThatValidate)
{
    // The macros are string literals joined at compile time; --prefix overrides the configured
    // prefix for this install only.
    ASSERT_EQ(shell("'" CMAKE_COMMAND "' --install '" FRETQUILL_BINARY_DIR "' --prefix " + quoted(prefix) +
                    " >/dev/null"),
              0);

    // The program folder as in the build (its Resources tree included), and the desktop's pieces.
    std::set<std::string> expected = {
        "bin/fretquill",
        "bin/fretquill-detect",
        "lib/fretquill/Fretquill",
        "lib/fretquill/fretquill-detect",
        "lib/fretquill/detection.ini",
        "lib/fretquill/LICENSE.txt",
        "lib/fretquill/THIRD-PARTY-NOTICES.txt",
        "share/applications/" + kAppId + ".desktop",
        "share/metainfo/" + kAppId + ".metainfo.xml",
        "share/man/man1/fretquill.1.gz",
        "share/man/man1/fretquill-detect.1.gz",
        "share/doc/fretquill/copyright",
        "share/doc/fretquill/changelog.gz",
        "share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
    };
    // Size 48, for example, adds share/icons/hicolor/48x48/apps/org.fretquill.Fretquill.png.
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string name =
            std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kAppId + ".png";
        expected.insert("share/icons/hicolor/" + name);
    }
    for (const auto& file : filesUnder(test::programDir() / "Resources"))
        expected.insert("lib/fretquill/Resources/" + file);
    // Sets are compared whole, so a stray extra file fails as much as a missing one.
    EXPECT_EQ(filesUnder(prefix), expected);
    // The Resources list comes from the build folder, so a file absent there would be absent from
    // both sets; these names are fixed to catch that.
    for (const auto& file : {"ui/start.rml", "ui/tokens-dark.txt", "ui/fonts/Inter-400.otf"})
        EXPECT_TRUE(expected.count(std::string("lib/fretquill/Resources/") + file)) << file;

    // Relative links, so the tree can move (DESTDIR, a package).
    for (const auto& [link, target] :
         {std::pair{"bin/fretquill", "../lib/fretquill/Fretquill"},
          std::pair{"bin/fretquill-detect", "../lib/fretquill/fretquill-detect"}}) {
        ASSERT_TRUE(fs::is_symlink(prefix / link)) << link;
        // Compares the link's stored text, which is resolved from bin/, not from the prefix.
        EXPECT_EQ(fs::read_symlink(prefix / link), target) << link;
    }

    const auto desktop = prefix / "share/applications" / (kAppId + ".desktop");
    EXPECT_EQ(shell("desktop-file-validate " + quoted(desktop)), 0);
    EXPECT_EQ(shell("appstreamcli validate --no-net " +
                    quoted(prefix / "share/metainfo" / (kAppId + ".metainfo.xml")) + " >/dev/null"),
              0);
    // The manual pages format without a warning, and name the program folder where the
    // configured prefix puts it (the package's /usr/lib/fretquill).
    for (const char* page : {"fretquill.1.gz", "fretquill-detect.1.gz"}) {
        const auto file = prefix / "share/man/man1" / page;
        EXPECT_EQ(shell("gzip -t " + quoted(file)), 0) << page;
        const auto warnings = folder / "man-warnings.txt";
        EXPECT_EQ(shell("LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z " + quoted(file) +
                        " >/dev/null 2>" + quoted(warnings)),
                  0)
            << page;
        // Warnings land on stderr and need not change the exit code, so the captured file must be
        // empty as well.
        EXPECT_EQ(slurp(warnings), "") << page;
        // The pipeline's exit code is grep's, and -F takes the dots in the path literally.
        EXPECT_EQ(
            shell("zcat " + quoted(file) + " | grep -qF '" FRETQUILL_INSTALLED_PROGRAM_DIR "/detection.ini'"),
            0)
            << page;
    }
    const std::string entry = slurp(desktop);
    EXPECT_EQ(entryValue(entry, "Exec"), "fretquill");
    EXPECT_EQ(entryValue(entry, "Icon"), kAppId);
    EXPECT_EQ(entryValue(entry, "StartupWMClass"), kAppId);
}

// Started through its link in bin/ (the command the menu entry runs), the installed program shows
// its start page in a window whose class is the entry's StartupWMClass and which carries the icon.
TEST_F(Install, TheInstalledProgramStartsThroughItsLinkAndEndsWithCodeZero)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (scripts/test runs the tests under xvfb-run)";
    ASSERT_EQ(shell("'" CMAKE_COMMAND "' --install '" FRETQUILL_BINARY_DIR "' --prefix " + quoted(prefix) +
                    " >/dev/null"),
              0);
    e2e::X11Display display;
    ASSERT_TRUE(display.open());
    e2e::ProgramRun program(folder, {}, prefix / "bin/fretquill");
    const auto state = program.waitForState(
        [](const nlohmann::json& s) {
            // front() needs a non-empty list. Looking only at the first document lets a message
            // lie over the start page.
            const auto shown = e2e::shownDocuments(s);
            return !shown.empty() && shown.front() == "ui/start.rml";
        },
        30s);
    ASSERT_FALSE(e2e::shownDocuments(state).empty()) << state.dump();
    const auto window = display.waitForWindow(program.pid(), 5s);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(display.windowClass(window), kAppId);
    const auto icons = display.iconWidths(window);
    EXPECT_NE(std::find(icons.begin(), icons.end(), 48), icons.end());
    display.sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

// The detector on PATH reads the detection.ini of the installed program folder.
TEST_F(Install, TheDetectorOnPathReadsTheInstalledDetectionSettings)
{
    ASSERT_EQ(shell("'" CMAKE_COMMAND "' --install '" FRETQUILL_BINARY_DIR "' --prefix " + quoted(prefix) +
                    " >/dev/null"),
              0);
    const auto settings = prefix / "lib/fretquill/detection.ini";
    // Appending keeps the installed settings, and the temporary stream is closed at the end of the
    // statement, so the text is on disk before the detector starts.
    std::ofstream(settings, std::ios::app) << "\n[OnsetDetection]\nSmoothingWindowSize=0\n";
    test::RenderedGuitar guitar(48000);
    // Note 40 is E2; rendering and file must use the same sample rate or the pitch would shift.
    ASSERT_TRUE(test::writeWav(folder / "e2.wav", guitar.sequence({{40, 0.3, 1.5}}, 2.5), 48000));

    // Starting from / keeps the working directory from supplying a detection.ini, and requires
    // absolute paths. The prefix comes first in PATH, so its link wins over another installed
    // detector.
    const std::string command = "cd / && PATH=" + quoted(prefix / "bin") + ":\"$PATH\" fretquill-detect " +
                                quoted(folder / "e2.wav") + " >" + quoted(folder / "out") + " 2>" +
                                quoted(folder / "err");
    ASSERT_EQ(shell(command), 0) << slurp(folder / "err");
    // The search is case-sensitive, so the file name e2.wav cannot satisfy it.
    EXPECT_NE(slurp(folder / "out").find(" E2"), std::string::npos) << slurp(folder / "out");
    EXPECT_NE(slurp(folder / "err").find(settings.string()), std::string::npos) << slurp(folder / "err");
}

} // namespace
