#include "platform/Paths.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs a program from another working folder and returns what it printed.
std::string outputOf(const std::filesystem::path& program, const std::filesystem::path& workingFolder)
{
    const std::string command = "cd '" + workingFolder.string() + "' && '" + program.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char block[4096];
    for (std::size_t count; (count = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        output.append(block, count);
    }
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
    for (char part = 'a'; part < 'f'; ++part) {
        folder /= std::string(200, part);
    }
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(PRINT_PROGRAM_FOLDER, folder / "print_program_folder");
    ASSERT_GT(folder.string().size(), 1000u);
    EXPECT_EQ(outputOf(folder / "print_program_folder", root.path()), folder.string());
}

TEST(Paths, SettingsAndDataFoldersFollowTheirXdgVariables)
{
    struct Case {
        std::optional<std::string> base;
        std::optional<std::string> home;
        std::filesystem::path settings;
        std::filesystem::path data;
    };
    const Case cases[] = {
        {"/tmp/base", "/home/user", "/tmp/base/Fretquill", "/tmp/base/Fretquill"},
        {std::nullopt, "/home/user", "/home/user/.config/Fretquill", "/home/user/.local/share/Fretquill"},
        {"", "/home/user", "/home/user/.config/Fretquill", "/home/user/.local/share/Fretquill"},
        {"relative/base", "/home/user", "/home/user/.config/Fretquill", "/home/user/.local/share/Fretquill"},
        {std::nullopt, std::nullopt, "Fretquill", "Fretquill"},
        {std::nullopt, "", "Fretquill", "Fretquill"},
    };
    for (const auto& c : cases) {
        const test::ScopedEnv config("XDG_CONFIG_HOME", c.base);
        const test::ScopedEnv data("XDG_DATA_HOME", c.base);
        const test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::settingsFolder(), c.settings)
            << c.base.value_or("(unset)") << ", " << c.home.value_or("(unset)");
        EXPECT_EQ(platform::dataFolder(), c.data)
            << c.base.value_or("(unset)") << ", " << c.home.value_or("(unset)");
    }
}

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
    const auto folder = std::filesystem::canonical(test::makeTempDir("paths-current"));
    std::filesystem::current_path(folder);
    EXPECT_EQ(platform::currentFolder(), folder);

    std::filesystem::remove(folder);
    EXPECT_EQ(platform::currentFolder(), ".") << "a removed working folder";
    std::filesystem::current_path(before);
}

} // namespace
