/*
 * Opens a database, collects a query's rows as strings and closes it again within one call.
 */
#include "support/SqliteRows.h"

#include <sqlite3.h>

namespace test {

std::vector<std::vector<std::string>> sqliteRows(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::vector<std::vector<std::string>> result;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        // Anything but SQLITE_ROW ends the loop, so an error midway keeps the rows read so far.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string>& row = result.emplace_back();
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // The text is copied because SQLite's pointer lasts only until the next step.
                row.emplace_back(text == nullptr ? "NULL" : text);
            }
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

} // namespace test
