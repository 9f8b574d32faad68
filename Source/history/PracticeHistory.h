#pragma once

#include "history/ProgressReport.h"
#include "theory/Fretboard.h"
#include "theory/Tuning.h"
#include "training/TrainingMode.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace history {

using WallClock = std::chrono::system_clock;

// A drill as it begins.
struct DrillStart {
    WallClock::time_point startedAt;
    training::TrainingMode mode = training::TrainingMode::Fretboard;
    std::string selection; // the selection's stored text form, as in settings.ini
    std::int32_t notesPerSession = 0;
    std::string detector; // "standard" or "fast"
};

// A target, written when it is found.
struct FoundTarget {
    std::int32_t midiNote = 0;
    std::int32_t stringIndex = -1; // -1 when no string was named
    WallClock::time_point shownAt;
    WallClock::time_point foundAt;
    bool firstTry = false;
    std::vector<std::string> wrongNames; // heard before it, in order
    double response_s = 0.0;             // pauses left out
};

// A drill as it ends.
struct DrillEnd {
    std::int32_t firstTryCorrect = 0;
    std::int32_t answered = 0;
    double session_s = 0.0; // pauses left out
};

// A damaged or foreign file the history set aside when it opened, kept beside it.
struct SetAsideFile {
    std::filesystem::path file;
    bool foreign = false; // not a Fretquill history at all, rather than a damaged one
};

// A position the memory model knows, and when it falls due.
struct DuePosition {
    std::int32_t midiNote = 0;
    std::int32_t stringIndex = -1; // -1: asked without a named string
    std::int64_t due_ms = 0;       // Unix milliseconds
};

// Every answer the user gave, in one SQLite file. Main thread only. It never stands in a drill's
// way: when the file cannot be opened or written, every call fails quietly (false or empty) and
// lastError says in plain words what is wrong.
class PracticeHistory {
public:
    // Opens or creates the file, migrating an older schema; a corrupt file is moved aside and a
    // new one started.
    explicit PracticeHistory(std::filesystem::path file);
    ~PracticeHistory();
    PracticeHistory(const PracticeHistory&) = delete;
    PracticeHistory& operator=(const PracticeHistory&) = delete;

    bool usable() const;
    // Empty while all is well.
    const std::string& lastError() const { return lastError_; }
    const std::filesystem::path& file() const { return file_; }
    // The files set aside beside this one (at this opening or an earlier one) that are still
    // there, oldest first; it looks afresh at each call.
    std::vector<SetAsideFile> setAsideFiles() const;

    std::optional<std::int64_t> beginDrill(const DrillStart& drill);
    // Also reviews the memory of the target's position (note, string named, the drill's mode).
    bool recordTarget(std::int64_t drillId, const FoundTarget& target);
    bool endDrill(std::int64_t drillId, const DrillEnd& end);

    // The history keeps each target's note and string, not its fret: the report places them on the
    // neck by the tuning the player's guitar is in.
    ProgressReport progress(ModeFilter filter, WallClock::time_point now,
                            const theory::Tuning& tuning = theory::standardTuning());
    // A weight of at least 1 for each of the notes, larger the weaker the note is by the last
    // 30 days of this mode; notes never asked weigh 1.
    std::map<std::int32_t, double> weakNoteWeights(training::TrainingMode mode,
                                                   const std::vector<std::int32_t>& notes,
                                                   WallClock::time_point now);
    // How many positions (of the filter's modes) fall due before until.
    std::int32_t dueCount(ModeFilter filter, WallClock::time_point until);
    // The positions of this mode with a memory, soonest due first, of those on the given places: a
    // position asked without a named string counts when its note is on one of them.
    std::vector<DuePosition> memoryPositions(training::TrainingMode mode,
                                             const std::vector<theory::Position>& among);
    // Every target row, with the columns the README lists.
    bool exportCsv(const std::filesystem::path& file);

    // How SQLite runs the queries of progress, weakNoteWeights and the due positions: one text per query, its
    // name and its EXPLAIN QUERY PLAN lines. For checks and benchmarks; empty when unusable.
    std::vector<std::string> queryPlans();

    // The schema version this build writes; older files are migrated up to it when opened.
    static std::int32_t schemaVersion();

private:
    struct Statements;

    void open();
    // Opens the file and says what it holds; false when it cannot be opened at all.
    bool connect();
    void disconnect();
    // Moves a damaged or foreign file (with its write-ahead log) aside under a new name.
    bool moveAside(const char* why);
    bool migrate(std::int32_t fromVersion);
    bool prepare();
    bool insertTarget(std::int64_t drillId, const FoundTarget& target);
    bool updateMemory(std::int64_t drillId, const FoundTarget& target);
    void failed(const char* what);
    void succeeded();

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::string lastError_;
};

} // namespace history
