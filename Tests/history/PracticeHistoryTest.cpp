/*
 * Tests PracticeHistory against real files: what it writes, what it migrates, and what it does
 * when a file or folder cannot be used. The usual path is beginDrill, which returns an id, then
 * recordTarget for each target, then endDrill. The tests read the result back with plain SQL on a
 * second connection. Failures are expected to show as an empty id or false with a reason in
 * lastError, not as an exception. Two tests need a child process, one to give up its rights and
 * one to be killed.
 */
#include "history/PracticeHistory.h"

#include "HistoryFixture.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/TestPaths.h"

#include <csignal>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace history;
using namespace historyfixture;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

using PracticeHistoryTest = HistoryTest;

TEST_F(PracticeHistoryTest, ADrillWritesItsRowAndARowPerFoundTarget)
{
    {
        PracticeHistory history(file);
        ASSERT_TRUE(history.usable()) << history.lastError();
        EXPECT_EQ(history.lastError(), "");
        const auto id = history.beginDrill(drill(training::TrainingMode::Ear));
        ASSERT_TRUE(id);
        // The row exists from the start of the drill, and answered stays NULL until endDrill fills
        // it, so a drill that was cut short can be told from a finished one.
        EXPECT_EQ(rows(file, "SELECT mode, selection, notes_per_session, detector, answered FROM drills"),
                  (std::vector<std::vector<std::string>>{
                      {"ear", "[Selection]\nRoot=0\n", "20", "standard", "NULL"}}));

        EXPECT_TRUE(history.recordTarget(*id, found(52, 3, kNoon, false, 2.5, {"F3", "G3"})));
        EXPECT_TRUE(history.recordTarget(*id, found(40, -1, kNoon + 3s, true, 0.75)));
        // The count is read over another connection while the history is still open, so it sees
        // committed rows only.
        EXPECT_EQ(single(file, "SELECT count(*) FROM targets"), "2") << "each target is committed when found";
        EXPECT_TRUE(history.endDrill(*id, DrillEnd{1, 2, 30.5}));
    }
    EXPECT_EQ(rows(file, "SELECT started_at_ms, first_try_correct, answered, session_s FROM drills"),
              (std::vector<std::vector<std::string>>{{"1797332400000", "1", "2", "30.5"}}));
    // The shown time is the found time less the response: noon less 2.5 s ends in 5997500. Wrong
    // names are joined with a space, and string -1 is stored as NULL.
    EXPECT_EQ(rows(file, "SELECT drill_id, midi_note, string_index, shown_at_ms, found_at_ms, first_try, "
                         "wrong_names, response_s FROM targets ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {"1", "52", "3", "1797335997500", "1797336000000", "0", "F3 G3", "2.5"},
                  {"1", "40", "NULL", "1797336002250", "1797336003000", "1", "", "0.75"}}));
    // WAL mode is kept in the database file, so a separate connection sees it after the history
    // has closed.
    EXPECT_EQ(single(file, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(single(file, "PRAGMA user_version"), std::to_string(PracticeHistory::schemaVersion()));
}

// A refused write must not switch the history off: lastError tells of it, but usable stays true
// for the writes that follow.
TEST_F(PracticeHistoryTest, ATargetOfAnUnknownDrillIsRefused)
{
    PracticeHistory history(file);
    EXPECT_FALSE(history.recordTarget(42, found(40, -1, kNoon, true, 1.0)));
    EXPECT_NE(history.lastError(), "");
    EXPECT_TRUE(history.usable());
}

TEST_F(PracticeHistoryTest, AVersionOneFileIsMigratedAndKeepsItsRows)
{
    // The first schema, as the first release wrote it.
    execute(file, R"(PRAGMA journal_mode = WAL;
        CREATE TABLE drills(id INTEGER PRIMARY KEY, started_at_ms INTEGER NOT NULL, mode TEXT NOT NULL,
            selection TEXT NOT NULL, notes_per_session INTEGER NOT NULL, detector TEXT NOT NULL,
            first_try_correct INTEGER, answered INTEGER, session_s REAL);
        CREATE TABLE targets(id INTEGER PRIMARY KEY, drill_id INTEGER NOT NULL REFERENCES drills(id),
            midi_note INTEGER NOT NULL, string_index INTEGER, shown_at_ms INTEGER NOT NULL,
            found_at_ms INTEGER NOT NULL, first_try INTEGER NOT NULL, wrong_names TEXT NOT NULL,
            response_s REAL NOT NULL);
        INSERT INTO drills VALUES(7, 1797332400000, 'fretboard', 'old', 10, 'fast', 1, 1, 12.0);
        INSERT INTO targets VALUES(1, 7, 64, 0, 1797335998000, 1797336000000, 1, '', 2.0);
        PRAGMA application_id = 1181902196;
        PRAGMA user_version = 1;)");

    {
        PracticeHistory history(file);
        ASSERT_TRUE(history.usable()) << history.lastError();
        EXPECT_EQ(history.lastError(), "");
        const ProgressReport report = history.progress(ModeFilter::All, kNoon);
        EXPECT_EQ(report.targets, 1);
        EXPECT_DOUBLE_EQ(report.practice_s, 12.0);
        const auto id = history.beginDrill(drill());
        ASSERT_TRUE(id);
        // The old drill has id 7, and SQLite gives a new row the highest id plus one, so 8 shows
        // that the old row was kept and counted.
        EXPECT_EQ(*id, 8);
        EXPECT_TRUE(history.recordTarget(*id, found(40, -1, kNoon, true, 1.0)));
    }
    EXPECT_EQ(single(file, "PRAGMA user_version"), std::to_string(PracticeHistory::schemaVersion()));
    EXPECT_EQ(rows(file, "SELECT drill_id, midi_note, string_index FROM targets ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"7", "64", "0"}, {"8", "40", "NULL"}}));
    // The version 1 tables bring no index, as an INTEGER PRIMARY KEY is the row id itself, so all
    // three come from the migration.
    EXPECT_EQ(single(file, "SELECT count(*) FROM sqlite_schema WHERE type = 'index'"), "3");
}

// One kind of file that cannot be used as a history, with a function that writes it at the given
// path.
struct Unreadable {
    const char* name;
    const char* kept; // the word in the kept file's name
    void (*write)(const fs::path& file);
};

const Unreadable kUnreadable[] = {
    {"plain text", "foreign", [](const fs::path& file) { std::ofstream(file) << "not, a database\n"; }},
    {"another program's database", "foreign",
     [](const fs::path& file) {
         execute(file, "CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');");
     }},
    {"a damaged history", "damaged",
     [](const fs::path& file) {
         {
             // The inner block closes the history before its bytes are read. On closing, SQLite
             // moves the write-ahead log into the main file, so the copy that gets damaged holds
             // all the rows.
             PracticeHistory history(file);
             const auto id = history.beginDrill(drill());
             for (int i = 0; i < 400; ++i) {
                 history.recordTarget(*id, found(40 + i % 30, -1, kNoon, true, 1.0, {"A, \"long\" list"}));
             }
         }
         std::string bytes = fileBytes(file);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // The first 4096 bytes stay whole, with the SQLite header and the application id in them,
         // so the file is still known as a history and is kept as damaged, not foreign. The size
         // check above makes sure that there is something between this start and the last 4096
         // bytes to overwrite.
         std::fill(bytes.begin() + 4096 + 8, bytes.end() - 4096, '\xab');
         std::ofstream(file, std::ios::binary) << bytes;
     }},
};

TEST_F(PracticeHistoryTest, AnUnreadableFileIsKeptUnderANewNameAndANewHistoryStarted)
{
    for (const Unreadable& c : kUnreadable) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so files kept by the case before would spoil the counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.write(file);
        const std::string before = fileBytes(file);
        // The second round puts the same unreadable bytes back over the new history. It shows that
        // a later file gets a name of its own, even if both are set aside within moments.
        for (int time = 0; time < 2; ++time) {
            if (time == 1) {
                std::ofstream(file, std::ios::binary) << before;
                // A log left by the new history does not belong to the bytes just restored, and
                // SQLite could try to apply it to them.
                fs::remove(file.string() + "-wal");
                fs::remove(file.string() + "-shm");
            }
            PracticeHistory history(file);
            ASSERT_TRUE(history.usable()) << history.lastError();
            EXPECT_EQ(history.lastError(), "") << "the new history works";
            const std::vector<SetAsideFile> setAside = history.setAsideFiles();
            ASSERT_EQ(setAside.size(), static_cast<std::size_t>(time + 1)) << "each one kept, oldest first";
            EXPECT_EQ(setAside.back().foreign, std::string(c.kept) == "foreign");
            EXPECT_EQ(setAside.back().file.parent_path(), folder);
            // Searching backwards from position 0 can match only at the start, so this tests that
            // the name begins with the history's own name and the kept word.
            EXPECT_EQ(setAside.back().file.filename().string().rfind(
                          "history.sqlite3." + std::string(c.kept) + "-", 0),
                      0u)
                << setAside.back().file;
            const auto id = history.beginDrill(drill());
            ASSERT_TRUE(id);
            EXPECT_TRUE(history.recordTarget(*id, found(40, -1, kNoon, true, 1.0)));
        }
        std::vector<fs::path> kept;
        for (const fs::path& name : filesInFolder()) {
            // Anything set aside under the kept word is gathered here, so a stray log next to a
            // copy would make the count more than 2.
            if (name.string().find(std::string(".") + c.kept + "-") != std::string::npos) {
                kept.push_back(folder / name);
            }
        }
        ASSERT_EQ(kept.size(), 2u) << "a second file set aside does not replace the first";
        for (const fs::path& copy : kept) {
            EXPECT_EQ(fileBytes(copy), before) << copy;
        }
        // The second round started its own new history, so it holds one target and not the one
        // recorded in the first round.
        EXPECT_EQ(single(file, "SELECT count(*) FROM targets"), "1");

        // Opened again later, the history still tells of the files it set aside while they are
        // there: not their logs, nor a file that only looks alike.
        std::ofstream(folder / ("history.sqlite3." + std::string(c.kept) + "-notes.txt")) << "mine";
        std::ofstream(folder / "other.sqlite3.damaged-20261215-120000") << "other";
        PracticeHistory reopened(file);
        EXPECT_EQ(reopened.lastError(), "");
        std::vector<fs::path> told;
        for (const SetAsideFile& setAside : reopened.setAsideFiles()) {
            told.push_back(setAside.file);
        }
        // The history lists its files oldest first, and sorting by name must give the same order
        // for the two lists to be equal.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(told, kept);
        fs::remove(kept.front());
        // The same open history now reports one file fewer, so the list has to be checked against
        // the folder at each call.
        EXPECT_EQ(reopened.setAsideFiles().size(), 1u) << "a file deleted is no longer told of";
    }
}

// A file with a higher schema version is neither migrated nor set aside. Every call still gives a
// harmless answer: writes and the export fail, the report is empty but has its 30 days, and a
// note's weight is the neutral 1.0.
TEST_F(PracticeHistoryTest, ANewerSchemaIsLeftUntouchedAndNothingIsRecorded)
{
    {
        PracticeHistory history(file);
        history.recordTarget(*history.beginDrill(drill()), found(40, -1, kNoon, true, 1.0));
    }
    execute(file, "PRAGMA user_version = 99");
    const std::string before = fileBytes(file);
    const auto namesBefore = filesInFolder();

    PracticeHistory history(file);
    EXPECT_FALSE(history.usable());
    EXPECT_NE(history.lastError().find("newer Fretquill"), std::string::npos) << history.lastError();
    EXPECT_FALSE(history.beginDrill(drill()));
    EXPECT_FALSE(history.recordTarget(1, found(40, -1, kNoon, true, 1.0)));
    EXPECT_FALSE(history.endDrill(1, DrillEnd{}));
    const ProgressReport report = history.progress(ModeFilter::All, kNoon);
    EXPECT_EQ(report.targets, 0);
    EXPECT_EQ(report.days.size(), 30u);
    EXPECT_EQ(history.weakNoteWeights(training::TrainingMode::Fretboard, {40}, kNoon).at(40), 1.0);
    EXPECT_FALSE(history.exportCsv(folder / "export.csv"));
    EXPECT_EQ(fileBytes(file), before);
    // Comparing the names catches what the bytes cannot show: a log, a renamed copy or a started
    // export left in the folder.
    EXPECT_EQ(filesInFolder(), namesBefore);
}

// Runs the check in a child process that cannot write the folder: as an unprivileged user when
// the tests run as root (root writes anywhere), else after taking the folder's write permission.
bool inReadOnlyFolder(const fs::path& folder, bool (*check)(const fs::path& folder))
{
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because a process that has given up root may no longer
        // change its group. If either call fails, exit code 2 makes the whole check fail instead
        // of running it as root.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(2);
        }
        // _exit ends the child without running the exit handlers and output buffers it copied from
        // the test program. A failed expectation in the child would not reach the parent, so the
        // check returns a bool that travels as the exit code.
        _exit(check(folder) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The owner needs write permission back so that the test can go on in this folder and TearDown
    // can delete it.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    // A child ended by a signal has no exit code, so a crash counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Nothing throws, nothing is recorded, and the reason is told.
bool keepsNoHistory(const fs::path& folder)
{
    PracticeHistory history(folder / "history.sqlite3");
    const bool quiet = !history.usable() && !history.beginDrill(drill()) &&
                       !history.recordTarget(1, found(40, -1, kNoon, true, 1.0)) &&
                       history.progress(ModeFilter::All, kNoon).days.size() == 30;
    // The child's message goes to stderr, the one place where the reason can be read if the check
    // fails.
    std::fprintf(stderr, "%s\n", history.lastError().c_str());
    return quiet && history.lastError().find("history.sqlite3") != std::string::npos;
}

TEST_F(PracticeHistoryTest, AReadOnlyFolderKeepsNoHistoryAndSaysWhy)
{
    EXPECT_TRUE(inReadOnlyFolder(folder, keepsNoHistory)) << "no file yet";
    // The failed attempt must leave no file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(file));

    {
        PracticeHistory history(file);
        history.recordTarget(*history.beginDrill(drill()), found(40, -1, kNoon, true, 1.0));
    }
    const std::string before = fileBytes(file);
    EXPECT_TRUE(inReadOnlyFolder(folder, keepsNoHistory)) << "an existing history";
    EXPECT_EQ(fileBytes(file), before);
}

TEST_F(PracticeHistoryTest, AFullDiskFailsTheWriteQuietlyAndLaterWritesSucceed)
{
    PracticeHistory history(file);
    const auto id = history.beginDrill(drill());
    ASSERT_TRUE(id);
    {
        // The limit is set after beginDrill, so the drill's row is already stored, and it holds
        // until the end of this block. Both kinds of write are tried under it on the same open
        // history.
        const test::FileSizeLimit fullDisk(1024);
        EXPECT_FALSE(history.recordTarget(*id, found(40, -1, kNoon, true, 1.0)));
        EXPECT_NE(history.lastError(), "");
        EXPECT_FALSE(history.endDrill(*id, DrillEnd{1, 1, 3.0}));
    }
    EXPECT_TRUE(history.recordTarget(*id, found(41, -1, kNoon, true, 1.0))) << history.lastError();
    EXPECT_EQ(history.lastError(), "");
    // Only 41 is there, so the failed write of 40 left nothing behind, neither at once nor when
    // the next write succeeded.
    EXPECT_EQ(single(file, "SELECT group_concat(midi_note) FROM targets"), "41");
}

TEST_F(PracticeHistoryTest, AKilledDrillLosesAtMostTheTargetInProgress)
{
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        // The child opens the history itself, because an SQLite connection must not be carried
        // across a fork.
        PracticeHistory history(file);
        const auto id = history.beginDrill(drill());
        for (int note = 0;; note = (note + 1) % 128) {
            // A byte is sent only after recordTarget has returned true, so each byte the parent
            // reads stands for a target already committed.
            if (id && history.recordTarget(*id, found(note, -1, kNoon, true, 1.0))) {
                const char committed = 1;
                if (write(pipe[1], &committed, 1) != 1) {
                    _exit(1);
                }
            }
        }
    }
    // The parent closes its own writing end. Otherwise read would wait forever, instead of
    // reporting the end of the pipe, if the child died early.
    close(pipe[1]);
    int committed = 0;
    char byte;
    while (committed < 50 && read(pipe[0], &byte, 1) == 1) {
        ++committed;
    }
    // SIGKILL cannot be caught, so no destructor runs and the log is not folded into the main
    // file. Opening the history below has to recover from that.
    kill(child, SIGKILL);
    // Waiting makes sure that the child and its file locks are gone before the file is opened
    // again.
    waitpid(child, nullptr, 0);
    close(pipe[0]);
    ASSERT_EQ(committed, 50);

    PracticeHistory history(file);
    ASSERT_TRUE(history.usable());
    EXPECT_EQ(history.lastError(), "") << "the file is whole";
    // The child goes on recording until the signal arrives, so there may be more than 50 rows, but
    // not fewer.
    EXPECT_GE(std::stoi(single(file, "SELECT count(*) FROM targets")), committed);
    EXPECT_EQ(history.progress(ModeFilter::All, kNoon).targets,
              std::stoi(single(file, "SELECT count(*) FROM targets")));
}

} // namespace
