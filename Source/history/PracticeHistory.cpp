#include "history/PracticeHistory.h"

#include "files/AtomicFile.h"
#include "history/MemoryModel.h"
#include "history/ReportBuilder.h"
#include "theory/Fretboard.h"
#include "theory/Notes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <string_view>
#include <tuple>
#include <unistd.h>

namespace history {

namespace {

// "Fret" in ASCII: marks a file as a practice history, so another program's database is told apart.
constexpr std::int32_t kApplicationId = 0x46726574;

// Each step takes the schema from version i to i + 1; a new file runs them all, in order. Steps are
// never edited once released: a change is a new step.
constexpr std::array<const char*, 3> kMigrations = {
    // 1: a row per drill (results stay NULL until it ends) and a row per found target.
    R"(CREATE TABLE drills(
           id INTEGER PRIMARY KEY,
           started_at_ms INTEGER NOT NULL,
           mode TEXT NOT NULL,
           selection TEXT NOT NULL,
           notes_per_session INTEGER NOT NULL,
           detector TEXT NOT NULL,
           first_try_correct INTEGER,
           answered INTEGER,
           session_s REAL);
       CREATE TABLE targets(
           id INTEGER PRIMARY KEY,
           drill_id INTEGER NOT NULL REFERENCES drills(id),
           midi_note INTEGER NOT NULL,
           string_index INTEGER,
           shown_at_ms INTEGER NOT NULL,
           found_at_ms INTEGER NOT NULL,
           first_try INTEGER NOT NULL,
           wrong_names TEXT NOT NULL,
           response_s REAL NOT NULL);)",
    // 2: covering indexes for the progress report (by time), the weak-note weights (by note) and the
    // practice time of unfinished drills (by drill).
    R"(CREATE INDEX targets_by_time ON targets(found_at_ms, drill_id, midi_note, string_index, first_try,
                                               response_s);
       CREATE INDEX targets_by_note ON targets(midi_note, found_at_ms, drill_id, first_try, response_s);
       CREATE INDEX targets_by_drill ON targets(drill_id, response_s);)",
    // 3: the memory of each position and prompt type (string_index -1: none named), rebuilt from the
    // targets already found when a file is migrated (see rebuildMemory).
    R"(CREATE TABLE memory(
           mode TEXT NOT NULL,
           midi_note INTEGER NOT NULL,
           string_index INTEGER NOT NULL,
           stability_d REAL NOT NULL,
           difficulty REAL NOT NULL,
           last_review_ms INTEGER NOT NULL,
           due_ms INTEGER NOT NULL,
           reviews INTEGER NOT NULL,
           PRIMARY KEY(mode, midi_note, string_index)) WITHOUT ROWID;)",
};

// The first schema version with the memory table.
constexpr std::int32_t kMemoryVersion = 3;

// No answer and no drill takes a day without a pause. A longer time in the file counts as a day,
// so sums, medians and charts stay finite.
constexpr double kLongest_s = 24.0 * 60.0 * 60.0;
// The end of the year 9999, the last time ISO 8601's four-digit years can write.
constexpr std::int64_t kLatest_ms = 253402300799999;

constexpr const char* kInsertDrill =
    "INSERT INTO drills(started_at_ms, mode, selection, notes_per_session, detector) "
    "VALUES(?1, ?2, ?3, ?4, ?5)";
constexpr const char* kInsertTarget = "INSERT INTO targets(drill_id, midi_note, string_index, shown_at_ms, "
                                      "found_at_ms, first_try, wrong_names, "
                                      "response_s) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kEndDrill =
    "UPDATE drills SET first_try_correct = ?2, answered = ?3, session_s = ?4 WHERE id = ?1";
// Every target up to the end of today in the order found, since the mastery stages need all of
// them. CROSS JOIN keeps targets the outer loop, so the time order is read from its index; targets
// found at one time come in the index's order, and the caller puts them in the order recorded.
constexpr const char* kTargetsUntil =
    "SELECT t.midi_note, t.string_index, t.first_try, t.response_s, t.found_at_ms, t.id FROM targets AS t "
    "CROSS JOIN drills AS d ON d.id = t.drill_id "
    "WHERE t.found_at_ms < ?1 AND (?2 = '' OR d.mode = ?2) ORDER BY t.found_at_ms";
// Only numbers from 0 up to below infinity (9e999) are durations; each counts at most ?2 seconds.
constexpr const char* kPracticeTime =
    "SELECT (SELECT total(min(session_s, ?2)) FROM drills WHERE typeof(session_s) IN ('integer', 'real') "
    "AND session_s >= 0 AND session_s < 9e999 AND (?1 = '' OR mode = ?1)) + "
    "(SELECT total(min(t.response_s, ?2)) FROM drills AS d CROSS JOIN targets AS t ON t.drill_id = d.id "
    "WHERE d.session_s IS NULL AND typeof(t.response_s) IN ('integer', 'real') AND t.response_s >= 0 "
    "AND t.response_s < 9e999 AND (?1 = '' OR d.mode = ?1))";
constexpr const char* kNoteSince =
    "SELECT t.first_try, t.response_s FROM targets AS t CROSS JOIN drills AS d ON d.id = t.drill_id "
    "WHERE t.midi_note = ?1 AND t.found_at_ms >= ?2 AND d.mode = ?3";
// The drill's mode and the position's memory, if it has one yet.
constexpr const char* kMemoryOf =
    "SELECT d.mode, m.stability_d, m.difficulty, m.last_review_ms, m.due_ms, m.reviews FROM drills AS d "
    "LEFT JOIN memory AS m ON m.mode = d.mode AND m.midi_note = ?2 AND m.string_index = ?3 WHERE d.id = ?1";
constexpr const char* kStoreMemory =
    "INSERT OR REPLACE INTO memory(mode, midi_note, string_index, stability_d, difficulty, last_review_ms, "
    "due_ms, reviews) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kDueCount = "SELECT count(*) FROM memory WHERE due_ms < ?1 AND (?2 = '' OR mode = ?2)";
constexpr const char* kMemoryOfMode = "SELECT midi_note, string_index, due_ms FROM memory WHERE mode = ?1 "
                                      "ORDER BY due_ms, midi_note, string_index";
// Every target in the order it was found, for rebuilding the memory.
constexpr const char* kTargetsInOrder =
    "SELECT d.mode, t.midi_note, t.string_index, t.first_try, t.response_s, t.found_at_ms FROM targets AS t "
    "CROSS JOIN drills AS d ON d.id = t.drill_id ORDER BY t.found_at_ms, t.id";
constexpr const char* kExport = "SELECT d.id, d.started_at_ms, d.mode, d.detector, d.selection, t.midi_note, "
                                "t.string_index, t.shown_at_ms, "
                                "t.found_at_ms, t.first_try, t.wrong_names, t.response_s FROM targets AS t "
                                "CROSS JOIN drills AS d ON d.id = t.drill_id ORDER BY t.id";

// The unit of the *_ms columns and of the day bounds they are compared with. Fractions of a
// millisecond are cut off.
std::int64_t toMilliseconds(WallClock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// Views of static texts, so SQLITE_STATIC may bind them.
const char* modeText(training::TrainingMode mode)
{
    return training::trainingModeText(mode).data();
}

// The one mode a filter keeps, or "" for every mode.
const char* filterText(ModeFilter filter)
{
    const std::optional<training::TrainingMode> mode = modeOf(filter);
    return mode ? modeText(*mode) : "";
}

// Names are separated by one space, with none at the ends: C# and D become "C# D", and an empty
// list gives an empty text, which satisfies the NOT NULL of wrong_names.
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

// Copies the text at once, because SQLite's pointer is only good until the next step, reset or
// finalize of the statement. A NULL column reads as an empty string.
std::string columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text == nullptr ? std::string() : std::string(text);
}

// The file may have been edited or damaged, so what a row holds is checked where it is read. A note
// outside MIDI's range, or a response time that is no number of seconds from 0 up, makes a row the
// program never wrote: it is left out.
std::optional<std::int32_t> midiNoteIn(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    const std::int64_t note = sqlite3_column_int64(statement, column);
    if (note < theory::lowestMidiNote || note > theory::highestMidiNote) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(note);
}

std::optional<double> responseIn(sqlite3_stmt* statement, int column)
{
    const int type = sqlite3_column_type(statement, column);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        return std::nullopt;
    }
    const double response_s = sqlite3_column_double(statement, column);
    if (!std::isfinite(response_s) || response_s < 0.0) {
        return std::nullopt;
    }
    return std::min(response_s, kLongest_s);
}

// A string outside 0..5 reads as none named: the note was still asked and found.
std::int32_t stringIndexIn(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) {
        return -1;
    }
    const std::int64_t index = sqlite3_column_int64(statement, column);
    return index >= 0 && index < theory::stringCount ? static_cast<std::int32_t>(index) : -1;
}

// Why a call failed, in words for the progress page.
std::string reasonOf(sqlite3* db, int code)
{
    // The operating system's error is used only when the switch below has no wording of its own;
    // without a connection there is none to ask for.
    const int system = db != nullptr ? sqlite3_system_errno(db) : 0;
    // connect turns on extended result codes, which carry the primary code in the low byte.
    // SQLITE_BUSY_SNAPSHOT, for example, is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return "the file or its folder is read-only";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program is using the file";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the file is damaged; it will be set aside when Fretquill starts next";
    default:
        break;
    }
    if (system != 0) {
        return std::strerror(system);
    }
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
}

// Local time in a form without spaces or colons that sorts by age, for the names of files set
// aside. Two calls within one second give the same text, which moveAside allows for.
std::string stamp(WallClock::time_point time)
{
    const std::time_t seconds = WallClock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// ISO 8601 in UTC with milliseconds, as spreadsheets read it; empty for a time before 1970 or
// after 9999, which the program never writes.
std::string isoTime(std::int64_t milliseconds)
{
    if (milliseconds < 0 || milliseconds > kLatest_ms) {
        return std::string();
    }
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(milliseconds % 1000));
    return text;
}

// A spreadsheet runs a field that begins like a formula or a command (=HYPERLINK(...) opens a page);
// with a leading quote it shows such a text from the history as text. Numbers the export writes
// itself are not passed through here, so a negative one stays a number.
std::string spreadsheetText(std::string text)
{
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        text.insert(text.begin(), '\'');
    }
    return text;
}

// One line of RFC 4180: a field with a comma, quote or line break goes between quotes, its quotes
// doubled; lines end in CR LF.
std::string csvLine(std::initializer_list<std::string> fields)
{
    std::string line;
    for (const std::string& field : fields) {
        // The elements of an initializer list lie in one array, so comparing addresses tells the
        // first field from the rest, even when two fields hold the same text.
        if (&field != fields.begin()) {
            line += ',';
        }
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        // The field a"b,c comes out as "a""b,c".
        line += '"';
        for (char c : field) {
            line += c;
            if (c == '"') {
                line += '"';
            }
        }
        line += '"';
    }
    return line + "\r\n";
}

// A prepared statement, reset after each use so it holds no read lock between calls.
class Statement {
public:
    Statement() = default;
    // A failed prepare leaves a null handle and throws nothing, so the caller has to ask ready().
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused for long.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    // Finalizing a null handle does nothing, so a statement that failed to prepare needs no
    // special case. It must run before the connection closes; see disconnect.
    ~Statement() { sqlite3_finalize(statement_); }
    // The handle has one owner: a copy would finalize it a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ready() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Resets the statement and clears its bindings when a use ends, however it ends.
class Use {
public:
    // Borrows the handle without owning it, so the Statement has to outlive the Use.
    explicit Use(const Statement& statement) : statement_(statement.get()) {}
    ~Use()
    {
        // Resetting alone keeps the bound values. Clearing them as well makes an unbound parameter
        // NULL next time, which recordTarget relies on for a target without a string, and drops
        // pointers to text that is about to go away.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    sqlite3_stmt* operator*() const { return statement_; }

private:
    sqlite3_stmt* statement_;
};

bool runOnce(const Statement& statement)
{
    const Use use(statement);
    return sqlite3_step(*use) == SQLITE_DONE;
}

// A position's memory as stored; a row of another type than the program writes starts it afresh.
std::optional<MemoryState> memoryIn(sqlite3_stmt* statement, int column)
{
    if (sqlite3_column_type(statement, column + 4) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return MemoryState{sqlite3_column_double(statement, column), sqlite3_column_double(statement, column + 1),
                       sqlite3_column_int64(statement, column + 2),
                       sqlite3_column_int64(statement, column + 3),
                       sqlite3_column_int(statement, column + 4)};
}

bool storeMemory(sqlite3_stmt* statement, const std::string& mode, std::int32_t midiNote,
                 std::int32_t stringIndex, const MemoryState& memory)
{
    sqlite3_bind_text(statement, 1, mode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, midiNote);
    sqlite3_bind_int(statement, 3, stringIndex);
    sqlite3_bind_double(statement, 4, memory.stability_d);
    sqlite3_bind_double(statement, 5, memory.difficulty);
    sqlite3_bind_int64(statement, 6, memory.lastReview_ms);
    sqlite3_bind_int64(statement, 7, memory.due_ms);
    sqlite3_bind_int(statement, 8, memory.reviews);
    return sqlite3_step(statement) == SQLITE_DONE;
}

using PositionKey = std::tuple<std::string, std::int32_t, std::int32_t>;

// Replays every target already found, in the order found, into the memory table; rows the
// program never wrote are left out, as everywhere they are read.
bool rebuildMemory(sqlite3* db)
{
    std::map<PositionKey, MemoryState> memories;
    {
        const Statement targets(db, kTargetsInOrder);
        if (!targets.ready()) {
            return false;
        }
        const Use use(targets);
        int code;
        while ((code = sqlite3_step(*use)) == SQLITE_ROW) {
            const std::optional<std::int32_t> note = midiNoteIn(*use, 1);
            const std::optional<double> response_s = responseIn(*use, 4);
            if (!note || !response_s) {
                continue;
            }
            const PositionKey key{columnText(*use, 0), *note, stringIndexIn(*use, 2)};
            const auto found = memories.find(key);
            const std::optional<MemoryState> before =
                found == memories.end() ? std::nullopt : std::optional<MemoryState>(found->second);
            memories[key] = reviewed(before, gradeOf(sqlite3_column_int(*use, 3) != 0, *response_s),
                                     sqlite3_column_int64(*use, 5));
        }
        if (code != SQLITE_DONE) {
            return false;
        }
    }
    const Statement store(db, kStoreMemory);
    if (!store.ready()) {
        return false;
    }
    for (const auto& [key, memory] : memories) {
        const Use use(store);
        if (!storeMemory(*use, std::get<0>(key), std::get<1>(key), std::get<2>(key), memory)) {
            return false;
        }
    }
    return true;
}

// A single-value query run once, for the checks at opening.
struct Probe {
    // SQLITE_OK also when the query gave no row; value and text then keep their defaults. Other
    // codes are the failure of the prepare or of the step.
    int code = SQLITE_OK;
    std::int64_t value = 0;
    std::string text;
};

Probe probe(sqlite3* db, const char* sql)
{
    Probe result;
    sqlite3_stmt* statement = nullptr;
    result.code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result.code == SQLITE_OK) {
        result.code = sqlite3_step(statement);
        if (result.code == SQLITE_ROW) {
            result.value = sqlite3_column_int64(statement, 0);
            result.text = columnText(statement, 0);
            result.code = SQLITE_OK;
        } else if (result.code == SQLITE_DONE) {
            result.code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return result;
}

// Kept apart from notADatabase because open gives the two cases different file names and messages.
bool damaged(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT;
}

bool notADatabase(int code)
{
    return (code & 0xff) == SQLITE_NOTADB;
}

} // namespace

struct PracticeHistory::Statements {
    explicit Statements(sqlite3* db)
        : insertDrill(db, kInsertDrill), insertTarget(db, kInsertTarget), endDrill(db, kEndDrill),
          targetsUntil(db, kTargetsUntil), practiceTime(db, kPracticeTime), noteSince(db, kNoteSince),
          exportRows(db, kExport), memoryOf(db, kMemoryOf), storeMemory(db, kStoreMemory),
          dueCount(db, kDueCount), memoryOfMode(db, kMemoryOfMode), begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"), rollback(db, "ROLLBACK")
    {
    }

    bool ready() const
    {
        return insertDrill.ready() && insertTarget.ready() && endDrill.ready() && targetsUntil.ready() &&
               practiceTime.ready() && noteSince.ready() && exportRows.ready() && memoryOf.ready() &&
               storeMemory.ready() && dueCount.ready() && memoryOfMode.ready() && begin.ready() &&
               commit.ready() && rollback.ready();
    }

    Statement insertDrill;
    Statement insertTarget;
    Statement endDrill;
    Statement targetsUntil;
    Statement practiceTime;
    Statement noteSince;
    Statement exportRows;
    Statement memoryOf;
    Statement storeMemory;
    Statement dueCount;
    Statement memoryOfMode;
    Statement begin;
    Statement commit;
    Statement rollback;
};

// Trouble with the file does not show here: the object is still built, and usable() and
// lastError() tell how opening went.
PracticeHistory::PracticeHistory(std::filesystem::path file) : file_(std::move(file))
{
    open();
}

PracticeHistory::~PracticeHistory()
{
    disconnect();
}

// The version is the number of migration steps, now 2, so appending a step raises it without
// another edit.
std::int32_t PracticeHistory::schemaVersion()
{
    return static_cast<std::int32_t>(kMigrations.size());
}

// The connection alone is not enough: db_ is already open while the file is still being checked
// and migrated.
bool PracticeHistory::usable() const
{
    return statements_ != nullptr;
}

void PracticeHistory::open()
{
    // At most one file is set aside per opening: the new file that replaces it is empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connect()) {
            return;
        }
        // SQLite opens files lazily, so these probes are the first real reads. A damaged header or
        // a file of another format shows up here rather than in connect.
        const Probe application = probe(db_, "PRAGMA application_id");
        const Probe version = probe(db_, "PRAGMA user_version");
        const Probe objects = probe(db_, "SELECT count(*) FROM sqlite_schema");
        // The first failing probe decides, in the order they ran.
        const int code = application.code != SQLITE_OK ? application.code
                         : version.code != SQLITE_OK   ? version.code
                                                       : objects.code;
        if (damaged(code) || notADatabase(code)) {
            if (!moveAside(damaged(code) ? "damaged" : "foreign")) {
                return;
            }
            continue;
        }
        if (code != SQLITE_OK) {
            failed("cannot be opened");
            disconnect();
            return;
        }
        // A file just created has no id, no version and no objects. All three are needed: a
        // database of another program may well have id 0 and version 0, yet it holds tables and
        // must not be migrated.
        const bool empty = application.value == 0 && version.value == 0 && objects.value == 0;
        if (!empty && application.value != kApplicationId) {
            if (!moveAside("foreign")) {
                return;
            }
            continue;
        }
        // Checked before anything writes to the file, since migrate would set the WAL mode and
        // this build does not know the newer schema.
        if (version.value > schemaVersion()) {
            lastError_ = "The practice history " + file_.string() +
                         " was written by a newer Fretquill; this version leaves it untouched and keeps no "
                         "history.";
            disconnect();
            return;
        }
        // The argument 1 stops the check at the first problem found. A sound file answers with the
        // single row "ok"; a new file has nothing to check.
        if (!empty && probe(db_, "PRAGMA quick_check(1)").text != "ok") {
            if (!moveAside("damaged")) {
                return;
            }
            continue;
        }
        // Migration has to come first: the statements name tables that a new file does not have
        // yet, and would fail to prepare. Both methods set lastError_ when they fail.
        if (migrate(static_cast<std::int32_t>(version.value)) && prepare()) {
            return;
        }
        // Covers a failed prepare as well as a failed migrate, so no open connection stays behind
        // a history that is not usable.
        disconnect();
        return;
    }
}

bool PracticeHistory::connect()
{
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use it at once.
    // CREATE also makes the fresh file after an old one was moved aside.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite tries again read-only, so its last word on a missing file is that it is missing.
        const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
        // An unwritable folder explains the failure better than SQLite's own code. errno is only
        // read when access has just failed and set it.
        const bool folderWritable = ::access(folder.c_str(), W_OK) == 0;
        const std::string reason = folderWritable ? reasonOf(db_, code) : std::strerror(errno);
        lastError_ = "The practice history cannot be kept at " + file_.string() + ": " + reason + ".";
        // SQLite usually hands back a handle even when opening fails. It serves reasonOf above and
        // must still be closed.
        disconnect();
        return false;
    }
    // From here on the calls return extended codes, which is why the helpers above mask with 0xff
    // before comparing.
    sqlite3_extended_result_codes(db_, 1);
    // Another Fretquill may hold the file for a moment; never wait long on the main thread.
    sqlite3_busy_timeout(db_, 200);
    return true;
}

void PracticeHistory::disconnect()
{
    // The statements go first: sqlite3_close_v2 keeps a connection alive in the background while
    // any statement on it is not finalized, and the file would stay open through the rename in
    // moveAside. With nothing open, both calls do nothing, so disconnecting twice is harmless.
    statements_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool PracticeHistory::moveAside(const char* why)
{
    disconnect();
    const std::string base = file_.string() + "." + why + "-" + stamp(WallClock::now());
    std::filesystem::path kept = base;
    std::error_code error;
    for (int n = 2;
         std::filesystem::exists(kept, error) || std::filesystem::exists(kept.string() + "-wal", error);
         ++n) {
        kept = base + "-" + std::to_string(n);
    }
    std::filesystem::rename(file_, kept, error);
    if (error) {
        lastError_ = "The practice history " + file_.string() + " is " +
                     (std::strcmp(why, "foreign") == 0 ? "not a Fretquill history" : "damaged") +
                     " and cannot be moved aside: " + error.message() + ".";
        return false;
    }
    // A log left beside the old file must not be replayed into the new one.
    const std::filesystem::path log = file_.string() + "-wal";
    if (std::filesystem::exists(log, error)) {
        std::filesystem::rename(log, kept.string() + "-wal", error);
    }
    std::filesystem::remove(file_.string() + "-shm", error);
    return true;
}

std::vector<SetAsideFile> PracticeHistory::setAsideFiles() const
{
    // moveAside's names: the file's own, ".damaged-" or ".foreign-", then only the time stamp and
    // the number that keeps it apart; a log kept with it ends in "-wal" and is no file of its own.
    std::vector<std::pair<std::string, SetAsideFile>> found;
    const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
    const std::string own = file_.filename().string() + ".";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind(own, 0) != 0) {
            continue;
        }
        for (const std::string_view kind : {"damaged-", "foreign-"}) {
            const std::string_view rest = std::string_view(name).substr(own.size());
            if (rest.substr(0, kind.size()) != kind) {
                continue;
            }
            const std::string_view stamp = rest.substr(kind.size());
            const bool stamped =
                !stamp.empty() && stamp.find_first_not_of("0123456789-") == std::string_view::npos;
            if (stamped && entry->is_regular_file(error)) {
                found.push_back({std::string(stamp), SetAsideFile{entry->path(), kind == "foreign-"}});
            }
        }
    }
    // Time stamps sort as text; "-2" and on follow the first of the same second.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SetAsideFile> files;
    for (auto& [stamp, setAside] : found) {
        files.push_back(std::move(setAside));
    }
    return files;
}

bool PracticeHistory::migrate(std::int32_t fromVersion)
{
    // The write-ahead log lets a found target be committed without rewriting the database file.
    const Probe journal = probe(db_, "PRAGMA journal_mode = WAL");
    if (journal.text != "wal") {
        // SQLite keeps the old journal mode without an error when it cannot make the log.
        lastError_ = "The practice history " + file_.string() + " cannot be written: " +
                     (journal.code != SQLITE_OK ? reasonOf(db_, journal.code)
                                                : "the file or its folder is read-only") +
                     ".";
        return false;
    }
    // NORMAL: a commit reaches the log without waiting for the disk, so a crash or kill loses
    // nothing committed (a power cut may lose the last few). Checkpoints, which do wait for the
    // disk, run when a drill ends rather than in the middle of one (the automatic one only for a
    // log grown past 16 MB).
    sqlite3_exec(db_,
                 "PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; PRAGMA wal_autocheckpoint = 4000",
                 nullptr, nullptr, nullptr);
    if (fromVersion == schemaVersion()) {
        return true;
    }
    std::string script = "BEGIN IMMEDIATE;";
    for (std::size_t step = static_cast<std::size_t>(fromVersion); step < kMigrations.size(); ++step) {
        script += kMigrations[step];
    }
    script += "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
    script += "PRAGMA user_version = " + std::to_string(schemaVersion()) + ";";
    // One transaction: a migration that fails half way leaves the file as it was.
    if (sqlite3_exec(db_, script.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        (fromVersion < kMemoryVersion && !rebuildMemory(db_)) ||
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        failed("cannot be prepared");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool PracticeHistory::prepare()
{
    // Built in a local first, so statements_ stays null, and usable() false, unless every query
    // was prepared.
    auto statements = std::make_unique<Statements>(db_);
    if (!statements->ready()) {
        failed("cannot be read");
        return false;
    }
    statements_ = std::move(statements);
    return true;
}

std::optional<std::int64_t> PracticeHistory::beginDrill(const DrillStart& drill)
{
    if (!usable()) {
        return std::nullopt;
    }
    const Use use(statements_->insertDrill);
    sqlite3_bind_int64(*use, 1, toMilliseconds(drill.startedAt));
    // The mode is a string literal and outlives the statement, so SQLite need not copy it; the
    // selection and the detector are copied.
    sqlite3_bind_text(*use, 2, modeText(drill.mode), -1, SQLITE_STATIC);
    sqlite3_bind_text(*use, 3, drill.selection.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(*use, 4, drill.notesPerSession);
    sqlite3_bind_text(*use, 5, drill.detector.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        failed("could not record the drill");
        return std::nullopt;
    }
    succeeded();
    // The id of the row just inserted; it has to be read before another insert on this connection.
    return sqlite3_last_insert_rowid(db_);
}

// One short transaction for the target and its position's memory: once it returns, both survive
// a crash, and neither is ever written without the other.
bool PracticeHistory::recordTarget(std::int64_t drillId, const FoundTarget& target)
{
    if (!usable()) {
        return false;
    }
    if (!runOnce(statements_->begin)) {
        failed("could not record a found note");
        return false;
    }
    if (!insertTarget(drillId, target) || !updateMemory(drillId, target) || !runOnce(statements_->commit)) {
        failed("could not record a found note");
        runOnce(statements_->rollback);
        return false;
    }
    succeeded();
    return true;
}

bool PracticeHistory::insertTarget(std::int64_t drillId, const FoundTarget& target)
{
    const std::string wrongNames = joined(target.wrongNames);
    const Use use(statements_->insertTarget);
    sqlite3_bind_int64(*use, 1, drillId);
    sqlite3_bind_int(*use, 2, target.midiNote);
    if (target.stringIndex >= 0) {
        sqlite3_bind_int(*use, 3, target.stringIndex);
    }
    sqlite3_bind_int64(*use, 4, toMilliseconds(target.shownAt));
    sqlite3_bind_int64(*use, 5, toMilliseconds(target.foundAt));
    sqlite3_bind_int(*use, 6, target.firstTry ? 1 : 0);
    sqlite3_bind_text(*use, 7, wrongNames.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_double(*use, 8, target.response_s);
    return sqlite3_step(*use) == SQLITE_DONE;
}

bool PracticeHistory::updateMemory(std::int64_t drillId, const FoundTarget& target)
{
    // The memory keys a position as the reports read it: a string outside 0..5 is none named.
    const std::int32_t stringIndex =
        target.stringIndex >= 0 && target.stringIndex < theory::stringCount ? target.stringIndex : -1;
    std::string mode;
    std::optional<MemoryState> before;
    {
        const Use use(statements_->memoryOf);
        sqlite3_bind_int64(*use, 1, drillId);
        sqlite3_bind_int(*use, 2, target.midiNote);
        sqlite3_bind_int(*use, 3, stringIndex);
        if (sqlite3_step(*use) != SQLITE_ROW) {
            return false;
        }
        mode = columnText(*use, 0);
        before = memoryIn(*use, 1);
    }
    const MemoryState after =
        reviewed(before, gradeOf(target.firstTry, target.response_s), toMilliseconds(target.foundAt));
    const Use use(statements_->storeMemory);
    return storeMemory(*use, mode, target.midiNote, stringIndex, after);
}

bool PracticeHistory::endDrill(std::int64_t drillId, const DrillEnd& end)
{
    if (!usable()) {
        return false;
    }
    const Use use(statements_->endDrill);
    sqlite3_bind_int64(*use, 1, drillId);
    sqlite3_bind_int(*use, 2, end.firstTryCorrect);
    sqlite3_bind_int(*use, 3, end.answered);
    sqlite3_bind_double(*use, 4, end.session_s);
    if (sqlite3_step(*use) != SQLITE_DONE) {
        failed("could not record the drill's results");
        return false;
    }
    succeeded();
    // The results are already committed, so the outcome of the checkpoint is ignored. PASSIVE
    // copies what it can into the database file without waiting for other users of it; the rest
    // stays in the log for a later checkpoint.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return true;
}

ProgressReport PracticeHistory::progress(ModeFilter filter, WallClock::time_point now,
                                         const theory::Tuning& tuning)
{
    const DayBounds days = lastDays(now);
    ReportBuilder builder(days, tuning);
    if (!usable()) {
        return builder.finish(0.0);
    }
    {
        const Use use(statements_->targetsUntil);
        sqlite3_bind_int64(*use, 1, days.bounds_ms.back());
        sqlite3_bind_text(*use, 2, filterText(filter), -1, SQLITE_STATIC);
        // Targets found at one time, by their row id: sorting these few is far cheaper than asking
        // SQLite to order every row by id as well.
        std::vector<std::pair<std::int64_t, TargetRow>> sameTime;
        const auto addSameTime = [&] {
            std::sort(sameTime.begin(), sameTime.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [id, row] : sameTime) {
                builder.add(row);
            }
            sameTime.clear();
        };
        int code;
        while ((code = sqlite3_step(*use)) == SQLITE_ROW) {
            const std::optional<std::int32_t> note = midiNoteIn(*use, 0);
            const std::optional<double> response_s = responseIn(*use, 3);
            if (!note || !response_s) {
                continue;
            }
            const TargetRow row{*note, stringIndexIn(*use, 1), sqlite3_column_int(*use, 2) != 0, *response_s,
                                sqlite3_column_int64(*use, 4)};
            if (!sameTime.empty() && sameTime.front().second.foundAt_ms != row.foundAt_ms) {
                addSameTime();
            }
            sameTime.emplace_back(sqlite3_column_int64(*use, 5), row);
        }
        addSameTime();
        if (code != SQLITE_DONE) {
            failed("cannot be read");
        }
    }
    double practice_s = 0.0;
    const Use use(statements_->practiceTime);
    sqlite3_bind_text(*use, 1, filterText(filter), -1, SQLITE_STATIC);
    sqlite3_bind_double(*use, 2, kLongest_s);
    if (sqlite3_step(*use) == SQLITE_ROW) {
        practice_s = sqlite3_column_double(*use, 0);
    } else {
        failed("cannot be read");
    }
    return builder.finish(practice_s);
}

std::map<std::int32_t, double> PracticeHistory::weakNoteWeights(training::TrainingMode mode,
                                                                const std::vector<std::int32_t>& notes,
                                                                WallClock::time_point now)
{
    std::map<std::int32_t, double> weights;
    const std::int64_t since_ms = lastDays(now).bounds_ms.front();
    for (const std::int32_t note : notes) {
        NoteFigures figures;
        if (usable()) {
            const Use use(statements_->noteSince);
            sqlite3_bind_int(*use, 1, note);
            sqlite3_bind_int64(*use, 2, since_ms);
            sqlite3_bind_text(*use, 3, modeText(mode), -1, SQLITE_STATIC);
            while (sqlite3_step(*use) == SQLITE_ROW) {
                if (const std::optional<double> response_s = responseIn(*use, 1)) {
                    figures.add(sqlite3_column_int(*use, 0) != 0, *response_s);
                }
            }
        }
        weights[note] = weakNoteWeight(figures);
    }
    return weights;
}

std::int32_t PracticeHistory::dueCount(ModeFilter filter, WallClock::time_point until)
{
    if (!usable()) {
        return 0;
    }
    const Use use(statements_->dueCount);
    sqlite3_bind_int64(*use, 1, toMilliseconds(until));
    sqlite3_bind_text(*use, 2, filterText(filter), -1, SQLITE_STATIC);
    if (sqlite3_step(*use) != SQLITE_ROW) {
        failed("cannot be read");
        return 0;
    }
    return sqlite3_column_int(*use, 0);
}

std::vector<DuePosition> PracticeHistory::memoryPositions(training::TrainingMode mode,
                                                          const std::vector<theory::Position>& among)
{
    std::vector<DuePosition> positions;
    if (!usable()) {
        return positions;
    }
    const auto wanted = [&among](std::int32_t note, std::int32_t stringIndex) {
        return std::any_of(among.begin(), among.end(), [&](const theory::Position& position) {
            return position.note == note && (stringIndex < 0 || position.stringIndex == stringIndex);
        });
    };
    const Use use(statements_->memoryOfMode);
    sqlite3_bind_text(*use, 1, modeText(mode), -1, SQLITE_STATIC);
    int code;
    while ((code = sqlite3_step(*use)) == SQLITE_ROW) {
        const std::optional<std::int32_t> note = midiNoteIn(*use, 0);
        const std::int32_t stringIndex = stringIndexIn(*use, 1);
        if (note && wanted(*note, stringIndex)) {
            positions.push_back(DuePosition{*note, stringIndex, sqlite3_column_int64(*use, 2)});
        }
    }
    if (code != SQLITE_DONE) {
        failed("cannot be read");
    }
    return positions;
}

bool PracticeHistory::exportCsv(const std::filesystem::path& file)
{
    if (!usable()) {
        return false;
    }
    std::string csv =
        csvLine({"drill", "drill_started_at", "mode", "detector", "selection", "note", "midi_note", "string",
                 "shown_at", "found_at", "first_try", "wrong_names", "response_s"});
    const Use use(statements_->exportRows);
    int code;
    while ((code = sqlite3_step(*use)) == SQLITE_ROW) {
        const std::optional<std::int32_t> note = midiNoteIn(*use, 5);
        const std::optional<double> response_s = responseIn(*use, 11);
        if (!note || !response_s) {
            continue;
        }
        const std::int32_t stringIndex = stringIndexIn(*use, 6);
        char response[32];
        std::snprintf(response, sizeof response, "%.3f", *response_s);
        csv += csvLine(
            {std::to_string(sqlite3_column_int64(*use, 0)), isoTime(sqlite3_column_int64(*use, 1)),
             spreadsheetText(columnText(*use, 2)), spreadsheetText(columnText(*use, 3)),
             spreadsheetText(columnText(*use, 4)), theory::midiNoteName(*note), std::to_string(*note),
             stringIndex >= 0 ? std::to_string(stringIndex + 1) : std::string(),
             isoTime(sqlite3_column_int64(*use, 7)), isoTime(sqlite3_column_int64(*use, 8)),
             sqlite3_column_int(*use, 9) != 0 ? "1" : "0", spreadsheetText(columnText(*use, 10)), response});
    }
    if (code != SQLITE_DONE) {
        failed("cannot be read");
        return false;
    }
    if (!files::writeFileAtomically(file, csv)) {
        lastError_ = "The history could not be exported to " + file.string() + ".";
        return false;
    }
    return true;
}

// Reads the connection's most recent error, so it must be called before any other SQLite call on
// db_. The callers do so while their Use is still alive, ahead of its reset.
void PracticeHistory::failed(const char* what)
{
    lastError_ = "The practice history " + file_.string() + " " + what + ": " +
                 reasonOf(db_, db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN) + ".";
}

void PracticeHistory::succeeded()
{
    lastError_.clear();
}

std::vector<std::string> PracticeHistory::queryPlans()
{
    std::vector<std::string> plans;
    if (!usable()) {
        return plans;
    }
    const std::pair<const char*, const char*> queries[] = {
        {"targets of the last 30 days", kTargetsUntil},
        {"practice time", kPracticeTime},
        {"one note's targets", kNoteSince},
        {"positions due", kDueCount},
        {"one mode's memory", kMemoryOfMode},
    };
    for (const auto& [name, sql] : queries) {
        std::string plan = std::string(name) + ":";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + std::string(sql)).c_str(), -1, &statement,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                plan += "\n  " + columnText(statement, 3);
            }
        }
        sqlite3_finalize(statement);
        plans.push_back(plan);
    }
    return plans;
}

} // namespace history
