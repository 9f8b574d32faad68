#pragma once

#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A settings folder of the test's own (XDG_CONFIG_HOME in a fresh temporary folder) and the
// settings.ini in it.
class SettingsFolderTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(home); }

    void writeFile(const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string fileBytes() const
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path home = test::makeTempDir("settings");
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", home.string()};
    std::filesystem::path file = home / "Fretquill" / "settings.ini";
};
