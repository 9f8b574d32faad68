#pragma once

#include "history/PracticeHistory.h"
#include "support/ScopedEnv.h"
#include "support/SqliteRows.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

// Helpers for tests over real history files.
namespace historyfixture {

using namespace history;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::vector<std::vector<std::string>> rows(const fs::path& file, const std::string& sql)
{
    return ::test::sqliteRows(file, sql);
}

// First column of the first row; no rows also give "", so the two cases look the same to the
// caller.
inline std::string single(const fs::path& file, const std::string& sql)
{
    const auto result = rows(file, sql);
    return result.empty() || result.front().empty() ? "" : result.front().front();
}

inline void execute(const fs::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    char* message = nullptr;
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // SQLite sets the message only on an error. A failed ASSERT leaves this function but not the
    // test that called it.
    ASSERT_EQ(message, nullptr) << message;
    sqlite3_close(db);
}

// 2026-12-15 12:00 UTC; the tests run in UTC so calendar days are fixed.
inline const WallClock::time_point kNoon = WallClock::from_time_t(1797336000);

// By default the drill starts at 11:00 UTC, an hour before kNoon.
inline DrillStart drill(training::TrainingMode mode = training::TrainingMode::Fretboard,
                        WallClock::time_point at = kNoon - 1h)
{
    DrillStart start;
    start.startedAt = at;
    start.mode = mode;
    start.selection = "[Selection]\nRoot=0\n";
    start.notesPerSession = 20;
    start.detector = "standard";
    return start;
}

inline FoundTarget found(std::int32_t note, std::int32_t string, WallClock::time_point at, bool firstTry,
                         double response_s, std::vector<std::string> wrong = {})
{
    FoundTarget target;
    target.midiNote = note;
    target.stringIndex = string;
    // Derived so that the two times agree with the response: found at 12:00:00 after 2.5 s means
    // shown at 11:59:57.500. Fractions of a millisecond are cut off here, while response_s keeps
    // them.
    target.shownAt = at - std::chrono::milliseconds(static_cast<std::int64_t>(response_s * 1000));
    target.foundAt = at;
    target.firstTry = firstTry;
    target.wrongNames = std::move(wrong);
    target.response_s = response_s;
    return target;
}

// A history written by hand, as an edited or damaged file may hold it: the tables of schema
// version 2 without their constraints, so that a value may be of any type or NULL (what SQLite
// makes of NaN), and one fretboard drill, number 1, started an hour before kNoon.
inline void craftHistory(const fs::path& file)
{
    execute(file, "PRAGMA application_id = 1181902196; PRAGMA user_version = 2;"
                  "CREATE TABLE drills(id INTEGER PRIMARY KEY, started_at_ms, mode, selection, "
                  "notes_per_session, detector, first_try_correct, answered, session_s);"
                  "CREATE TABLE targets(id INTEGER PRIMARY KEY, drill_id, midi_note, string_index, "
                  "shown_at_ms, found_at_ms, first_try, wrong_names, response_s);"
                  "INSERT INTO drills VALUES(1, 1797332400000, 'fretboard', '', 20, 'standard', NULL, NULL, "
                  "NULL);");
}

// A target of drill 1 found at kNoon after a miss, its values given as SQL literals.
inline void craftTarget(const fs::path& file, const std::string& midiNote, const std::string& stringIndex,
                        const std::string& response_s)
{
    execute(file, "INSERT INTO targets(drill_id, midi_note, string_index, shown_at_ms, found_at_ms, "
                  "first_try, wrong_names, response_s) VALUES(1, " +
                      midiNote + ", " + stringIndex + ", 1797335990000, 1797336000000, 0, 'F2', " +
                      response_s + ")");
}

// A fresh folder for the history file, in UTC so that calendar days are fixed.
class HistoryTest : public ::testing::Test {
protected:
    // Members are constructed before SetUp runs, so TZ already says UTC when the C library rereads
    // it.
    void SetUp() override { tzset(); }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<fs::path> filesInFolder() const
    {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename());
        }
        // Directory order is unspecified; sorting lets tests compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::ScopedEnv utc{"TZ", "UTC"};
    fs::path folder = test::makeTempDir("history");
    fs::path file = folder / "history.sqlite3";
};

} // namespace historyfixture
