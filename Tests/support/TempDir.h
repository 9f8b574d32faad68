#pragma once

#include <filesystem>
#include <string>

namespace test {

// A fresh, empty folder for one test's files under the system's temporary folder. It goes, with
// everything in it (also what programs the test started wrote there), when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& name);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

} // namespace test
