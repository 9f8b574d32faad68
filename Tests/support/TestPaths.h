#pragma once

#include <filesystem>
#include <string>

namespace test {

// The source tree, for fixtures kept in the repository.
std::filesystem::path sourceDir();

// The folder that holds the built program, its Resources and detection.ini.
std::filesystem::path programDir();

// A fresh, empty folder for one test's files, under the system's temporary folder.
std::filesystem::path makeTempDir(const std::string& name);

} // namespace test
