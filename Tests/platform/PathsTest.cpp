/*
 * Checks where the program looks for its own folder, its settings and data folders and the working
 * folder. The program's folder is tested from outside: a small helper program is run through the
 * shell, and what it prints is compared with its path. The other folders are asked for in this
 * process, under replaced environment variables or a changed working folder. Both belong to the
 * whole process, so they are changed through scoped objects or put back by hand.
 */
#include "platform/Paths.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a program from another working folder and returns what it printed.
std::string outputOf(const std::filesystem::path& program, const std::filesystem::path& workingFolder)
{
    // The quotes keep a path with spaces in one piece, and && keeps the program from running in
    // the wrong folder when cd fails.
    const std::string command = "cd '" + workingFolder.string() + "' && '" + program.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char block[4096];
    // The output may come in several blocks; a count of 0 is its end.
    for (std::size_t count; (count = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        output.append(block, count);
    }
    // Covers the whole command: a failed cd or a failing program gives a status other than 0.
    EXPECT_EQ(pclose(pipe), 0);
    return output;
}

TEST(Paths, ProgramFolderIsTheExecutablesFolderFromAnyWorkingFolder)
{
    const test::TempDir folder("paths-working");
    const std::filesystem::path program = PRINT_PROGRAM_FOLDER;
    EXPECT_EQ(outputOf(program, folder.path()), program.parent_path().string());
}

TEST(Paths, ProgramFolderLongerThanTheFirstBufferComesBackWhole)
{
    const test::TempDir root("paths-long");
    auto folder = root.path();
    // Five parts, a to e, of 200 characters each: with the separators that is 1005 characters
    // below the root, while each part stays within the usual limit of 255 for one name.
    for (char part = 'a'; part < 'f'; ++part) {
        folder /= std::string(200, part);
    }
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(PRINT_PROGRAM_FOLDER, folder / "print_program_folder");
    ASSERT_GT(folder.string().size(), 1000u);
    EXPECT_EQ(outputOf(folder / "print_program_folder", root.path()), folder.string());
}

// The account's home as the password database has it; "" when it has none.
std::string accountHome()
{
    // The strings entry points to lie in this buffer, so the result is copied into a std::string
    // before the buffer goes.
    std::vector<char> buffer(1 << 16);
    passwd entry{};
    passwd* found = nullptr;
    getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    return found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/' ? found->pw_dir : "";
}

TEST(Paths, SettingsAndDataFoldersFollowTheirXdgVariablesElseTheHome)
{
    // Relative values are refused, as the XDG rules say: they would move with the working folder.
    // Without a usable HOME the account's home from the password database stands in.
    const std::string account = accountHome();
    // An account without a usable home leaves just the relative folder name, with no .config or
    // .local/share in front.
    const auto under = [&](const char* part) {
        return account.empty() ? std::filesystem::path("Fretquill")
                               : std::filesystem::path(account) / part / "Fretquill";
    };
    // base goes into both XDG variables, so one row checks both folders. No value means that the
    // variable is not set, which is a different case from an empty one.
    struct Case {
        const char* what;
        std::optional<std::string> base;
        std::optional<std::string> home;
        std::filesystem::path settings;
        std::filesystem::path data;
    };
    const Case cases[] = {
        {"an XDG folder wins", "/tmp/base", "/home/user", "/tmp/base/Fretquill", "/tmp/base/Fretquill"},
        {"no XDG variable: under HOME", std::nullopt, "/home/user", "/home/user/.config/Fretquill",
         "/home/user/.local/share/Fretquill"},
        {"an empty XDG variable counts as none", "", "/home/user", "/home/user/.config/Fretquill",
         "/home/user/.local/share/Fretquill"},
        {"a relative XDG variable is refused", "relative/base", "/home/user", "/home/user/.config/Fretquill",
         "/home/user/.local/share/Fretquill"},
        {"no HOME: the account's home", std::nullopt, std::nullopt, under(".config"), under(".local/share")},
        {"an empty HOME: the account's home", std::nullopt, "", under(".config"), under(".local/share")},
        {"a relative HOME is refused", std::nullopt, "relative/home", under(".config"),
         under(".local/share")},
        {"HOME . is refused too", std::nullopt, ".", under(".config"), under(".local/share")},
        {"both relative", "base", "home", under(".config"), under(".local/share")},
        {"an XDG folder needs no HOME", "/tmp/base", std::nullopt, "/tmp/base/Fretquill",
         "/tmp/base/Fretquill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::ScopedEnv config("XDG_CONFIG_HOME", c.base);
        const test::ScopedEnv data("XDG_DATA_HOME", c.base);
        const test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::settingsFolder(), c.settings);
        EXPECT_EQ(platform::dataFolder(), c.data);
    }
}

// The table above gives both variables the same value and so could not tell if one were read for
// the other.
TEST(Paths, TheDataFolderIgnoresTheConfigHome)
{
    const test::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/config");
    const test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    const test::ScopedEnv home("HOME", "/home/user");
    EXPECT_EQ(platform::dataFolder(), "/home/user/.local/share/Fretquill");
}

TEST(Paths, CurrentFolderIsTheWorkingFolder)
{
    const auto before = std::filesystem::current_path();
    // The system reports the working folder with its links resolved, so the expected path has to
    // be resolved as well.
    const auto folder = std::filesystem::canonical(test::makeTempDir("paths-current"));
    std::filesystem::current_path(folder);
    EXPECT_EQ(platform::currentFolder(), folder);

    // Linux lets a process remove the folder it stands in; from then on the working folder has no
    // path to report.
    std::filesystem::remove(folder);
    EXPECT_EQ(platform::currentFolder(), ".") << "a removed working folder";
    // Later tests in this process need a working folder that exists.
    std::filesystem::current_path(before);
}

} // namespace
