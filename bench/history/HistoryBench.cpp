#include "history/DueToday.h"
#include "history/PracticeHistory.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using namespace history;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTargets = 100000;
// The generator writes kTargets / kTargetsPerDrill drills, here 5000, so the division has to be
// exact or the file falls short of kTargets. The SQL in generatedHistory repeats the 20 as a
// literal and must change with it.
constexpr int kTargetsPerDrill = 20;

DrillStart drillAt(WallClock::time_point at, training::TrainingMode mode)
{
    DrillStart drill;
    drill.startedAt = at;
    drill.mode = mode;
    drill.selection = "[Selection]\nChord=\nDegrees=101101011010\nFretAnchor=0\nFretFrom=0\nFretTo=12\n";
    drill.notesPerSession = kTargetsPerDrill;
    drill.detector = "standard";
    return drill;
}

// Whole milliseconds since the clock's epoch, as the generator stores them; the cast drops any
// fraction.
std::int64_t milliseconds(WallClock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A history file of kTargets targets over the last 60 days, half the drills by ear, half the
// targets on a named string. Written straight through SQLite in one transaction, after the
// history made the schema.
fs::path generatedHistory(const fs::path& folder, WallClock::time_point now)
{
    const fs::path file = folder / "history.sqlite3";
    {
        // The inner scope destroys this object before the raw connection below opens the same
        // file.
        PracticeHistory history(file);
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // Without an open transaction SQLite would commit each of the 105,000 inserts by itself, which
    // is far slower.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* drill = nullptr;
    sqlite3_stmt* target = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO drills(id, started_at_ms, mode, selection, notes_per_session, detector, "
        "first_try_correct, answered, session_s) VALUES(?1, ?2, ?3, 'generated', 20, 'standard', "
        "15, 20, 60.0)",
        -1, &drill, nullptr);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO targets(drill_id, midi_note, string_index, shown_at_ms, found_at_ms, first_try, "
        "wrong_names, response_s) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        -1, &target, nullptr);
    // The fixed seed repeats the same notes, misses and response times on every run; only the
    // timestamps move with now. Adding or reordering random() calls changes all the data after
    // them.
    std::mt19937 random(7);
    const auto span_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * 60)).count();
    for (int d = 0; d < kTargets / kTargetsPerDrill; ++d) {
        // Drills start 5,184,000,000 / 5000 = 1,036,800 ms apart, a little over 17 minutes, from
        // 60 days ago (d = 0) to one step before now (d = 4999).
        const std::int64_t start_ms =
            milliseconds(now) - span_ms + span_ms * d / (kTargets / kTargetsPerDrill);
        sqlite3_bind_int(drill, 1, d + 1);
        sqlite3_bind_int64(drill, 2, start_ms);
        sqlite3_bind_text(drill, 3, d % 2 == 0 ? "fretboard" : "ear", -1, SQLITE_STATIC);
        sqlite3_step(drill);
        // A stepped statement must be reset before it can be bound again.
        sqlite3_reset(drill);
        for (int t = 0; t < kTargetsPerDrill; ++t) {
            // Notes run from 40 to 76, the same 37 that BM_WeakNoteWeights100k asks about.
            const int note = 40 + static_cast<int>(random() % 37);
            const bool firstTry = random() % 4 != 0;
            sqlite3_bind_int(target, 1, d + 1);
            sqlite3_bind_int(target, 2, note);
            // Only an even t with a note from 40 to 64 gets string 5: note 64 at t = 2 does, note
            // 65 or t = 3 does not.
            if (t % 2 == 0 && note - 40 <= 24) {
                sqlite3_bind_int(target, 3, 5);
            } else {
                // A reset keeps old bindings, so without this null the string of an earlier target
                // would be stored again.
                sqlite3_bind_null(target, 3);
            }
            // The last target (t = 19) is found 59 s into the drill, well before the next drill
            // starts. The response time below is drawn separately, from 0.5 to 5.499 s.
            sqlite3_bind_int64(target, 4, start_ms + t * 3000);
            sqlite3_bind_int64(target, 5, start_ms + t * 3000 + 2000);
            sqlite3_bind_int(target, 6, firstTry ? 1 : 0);
            sqlite3_bind_text(target, 7, firstTry ? "" : "C4", -1, SQLITE_STATIC);
            sqlite3_bind_double(target, 8, 0.5 + static_cast<double>(random() % 5000) / 1000.0);
            sqlite3_step(target);
            sqlite3_reset(target);
        }
    }
    // Both statements must be finalized before the close, since sqlite3_close refuses a connection
    // that still has some.
    sqlite3_finalize(drill);
    sqlite3_finalize(target);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

// The generated history as version 2 wrote it, without the memory; opening it migrates it and
// rebuilds the memory from its targets.
void asVersionTwo(const fs::path& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "DROP TABLE memory; PRAGMA user_version = 2", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A generated history with its memory rebuilt from its targets, as a migrated file has it.
fs::path historyWithMemory(const fs::path& folder, WallClock::time_point now)
{
    const fs::path file = generatedHistory(folder, now);
    asVersionTwo(file);
    PracticeHistory migrated(file);
    return file;
}

// Per-call times of one operation, whose median and 99th percentile the benchmark reports.
struct CallTimes {
    std::vector<double> ms;

    // Sorts ms in place, so the order of the calls is lost, then picks by index: of 200 calls the
    // median is element 100 and the 99th percentile element 198. With no calls it adds no
    // counters.
    void report(benchmark::State& state, const std::string& prefix = "")
    {
        if (ms.empty()) {
            return;
        }
        std::sort(ms.begin(), ms.end());
        state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
        state.counters[prefix + "p99_ms"] = ms[ms.size() * 99 / 100];
        state.counters[prefix + "max_ms"] = ms.back();
    }
};

// Recording a found target against a real file in a temporary folder, as the training page does
// when a note is found (one short transaction, committed to the write-ahead log). Drills of 20
// notes end and begin between targets, outside the timing, as in use: their ends checkpoint.
void BM_RecordTarget(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-record");
    {
        PracticeHistory history(folder / "history.sqlite3");
        auto id = history.beginDrill(drillAt(WallClock::now(), training::TrainingMode::Fretboard));
        FoundTarget target;
        target.midiNote = 52;
        target.stringIndex = 3;
        target.wrongNames = {"F3", "G3"};
        target.response_s = 1.25;
        CallTimes times;
        CallTimes ends;
        // Reserved up front so that the vectors do not reallocate during the first 100,000 calls.
        times.ms.reserve(100000);
        ends.ms.reserve(100000 / kTargetsPerDrill);
        for (auto _ : state) {
            if (times.ms.size() % kTargetsPerDrill == kTargetsPerDrill - 1) {
                state.PauseTiming();
                // The benchmark's own clock is paused here, so endDrill is timed by hand and
                // reported under its own prefix. A run of fewer than 20 iterations has no such
                // counters.
                const auto endBegin = Clock::now();
                history.endDrill(id.value_or(0), DrillEnd{kTargetsPerDrill, kTargetsPerDrill, 60.0});
                ends.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - endBegin).count());
                id = history.beginDrill(drillAt(WallClock::now(), training::TrainingMode::Fretboard));
                state.ResumeTiming();
            }
            target.shownAt = WallClock::now();
            target.foundAt = target.shownAt;
            const auto begin = Clock::now();
            // An empty id from beginDrill counts as a failed recording and stops the run, so the
            // endDrill call above only ever gets an id that was tested here.
            const bool recorded = id && history.recordTarget(*id, target);
            times.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            if (!recorded) {
                state.SkipWithError(history.lastError().c_str());
                break;
            }
        }
        times.report(state);
        ends.report(state, "endDrill_");
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RecordTarget)->Unit(benchmark::kMicrosecond);

// The progress page's query over 100,000 targets (60 days, so the report reads half of them).
void BM_Progress100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-progress");
    // One now serves both the generator and the query, so the share of targets inside the report's
    // period does not depend on how long the filling took.
    const auto now = WallClock::now();
    {
        PracticeHistory history(generatedHistory(folder, now));
        // The Arg values 0 and 1 are cast straight to ModeFilter, so renumbering that enum changes
        // what is measured.
        const auto filter = static_cast<ModeFilter>(state.range(0));
        std::int32_t targets = 0;
        for (auto _ : state) {
            const ProgressReport report = history.progress(filter, now);
            targets = report.targets;
            benchmark::DoNotOptimize(report.positions.data());
        }
        state.counters["targets_in_report"] = targets;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_Progress100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The weights of a drill's 37 notes, as the weak-note option asks at the start of a drill.
void BM_WeakNoteWeights100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-weights");
    const auto now = WallClock::now();
    {
        PracticeHistory history(generatedHistory(folder, now));
        std::vector<std::int32_t> notes;
        for (int note = 40; note < 77; ++note) {
            notes.push_back(note);
        }
        for (auto _ : state) {
            benchmark::DoNotOptimize(history.weakNoteWeights(training::TrainingMode::Fretboard, notes, now));
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_WeakNoteWeights100k)->Unit(benchmark::kMillisecond);

// Migrating a version 2 file of 100,000 targets: the memory of every position rebuilt from them.
void BM_MigrateToMemory100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-migrate");
    const fs::path file = generatedHistory(folder, WallClock::now());
    for (auto _ : state) {
        state.PauseTiming();
        asVersionTwo(file);
        state.ResumeTiming();
        PracticeHistory history(file);
        if (!history.usable()) {
            state.SkipWithError(history.lastError().c_str());
            break;
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_MigrateToMemory100k)->Unit(benchmark::kMillisecond);

// The progress page's count of today's due positions (all modes) over 100,000 targets' memory.
void BM_DueCount100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-due-count");
    const auto now = WallClock::now();
    {
        PracticeHistory history(historyWithMemory(folder, now));
        std::int32_t due = 0;
        for (auto _ : state) {
            due = history.dueCount(ModeFilter::All, endOfToday(now));
        }
        state.counters["due"] = due;
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DueCount100k)->Unit(benchmark::kMillisecond);

// The start page's and a due drill's question: the due positions of a selection (every string,
// frets 0 to 12), most overdue first, and when the next falls due.
void BM_DuePositions100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-due-positions");
    const auto now = WallClock::now();
    {
        PracticeHistory history(historyWithMemory(folder, now));
        std::vector<theory::Position> among;
        for (int string = 0; string < theory::stringCount; ++string) {
            for (int fret = 0; fret <= 12; ++fret) {
                among.push_back({string, fret, theory::positionNote(string, fret)});
            }
        }
        std::size_t due = 0;
        for (auto _ : state) {
            const DueToday today =
                dueToday(history.memoryPositions(training::TrainingMode::Fretboard, among), now);
            due = today.due.size();
            benchmark::DoNotOptimize(today.next_ms);
        }
        state.counters["due"] = static_cast<double>(due);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_DuePositions100k)->Unit(benchmark::kMillisecond);

// Opening at start-up, with the integrity check that finds a damaged file.
void BM_Open100k(benchmark::State& state)
{
    const fs::path folder = test::makeTempDir("bench-history-open");
    const fs::path file = generatedHistory(folder, WallClock::now());
    for (auto _ : state) {
        // The object is destroyed at the end of each iteration, so the time covers closing the
        // file as well as opening it.
        PracticeHistory history(file);
        if (!history.usable()) {
            state.SkipWithError(history.lastError().c_str());
            break;
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond);

int explain()
{
    const fs::path folder = test::makeTempDir("bench-history-explain");
    {
        PracticeHistory history(historyWithMemory(folder, WallClock::now()));
        for (const std::string& plan : history.queryPlans()) {
            std::printf("%s\n", plan.c_str());
        }
    }
    fs::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before Initialize, which parses the command line for the library's own flags.
    if (argc > 1 && std::strcmp(argv[1], "--explain") == 0) {
        return explain();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
