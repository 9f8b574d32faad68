#include "support/TempDir.h"

#include "support/TestPaths.h"

#include <system_error>

namespace test {

TempDir::TempDir(const std::string& name) : path_(makeTempDir(name)) {}

// A destructor must not throw: a folder that cannot go stays behind.
TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

} // namespace test
