#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Every row of a query on an SQLite file opened read-only, each column as text ("NULL" for a
// null); nothing when the query fails.
std::vector<std::vector<std::string>> sqliteRows(const std::filesystem::path& file, const std::string& sql);

} // namespace test
