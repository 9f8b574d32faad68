#include "platform/Paths.h"

#include "support/ScopedEnv.h"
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
    const auto folder = test::makeTempDir("paths-working");
    const std::filesystem::path program = PRINT_PROGRAM_FOLDER;
    EXPECT_EQ(outputOf(program, folder), program.parent_path().string());
    std::filesystem::remove_all(folder);
}

TEST(Paths, ProgramFolderLongerThanTheFirstBufferComesBackWhole)
{
    const auto root = test::makeTempDir("paths-long");
    auto folder = root;
    for (char part = 'a'; part < 'f'; ++part) {
        folder /= std::string(200, part);
    }
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(PRINT_PROGRAM_FOLDER, folder / "print_program_folder");
    ASSERT_GT(folder.string().size(), 1000u);
    EXPECT_EQ(outputOf(folder / "print_program_folder", root), folder.string());
    std::filesystem::remove_all(root);
}

TEST(Paths, SettingsFolderFollowsTheXdgConfigHome)
{
    struct Case {
        std::optional<std::string> config;
        std::optional<std::string> home;
        std::filesystem::path folder;
    };
    const Case cases[] = {
        {"/tmp/config", "/home/user", "/tmp/config/Fretquill"},
        {std::nullopt, "/home/user", "/home/user/.config/Fretquill"},
        {"", "/home/user", "/home/user/.config/Fretquill"},
        {"relative/config", "/home/user", "/home/user/.config/Fretquill"},
        {std::nullopt, std::nullopt, "Fretquill"},
        {std::nullopt, "", "Fretquill"},
    };
    for (const auto& c : cases) {
        const test::ScopedEnv config("XDG_CONFIG_HOME", c.config);
        const test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::settingsFolder(), c.folder)
            << c.config.value_or("(unset)") << ", " << c.home.value_or("(unset)");
    }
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
