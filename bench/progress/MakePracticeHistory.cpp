// Writes a practice history of many found targets through PracticeHistory itself, for measuring
// the progress page: drills of 100 targets, two in three on the fretboard (a string named) and
// the rest by ear, spread over the last 30 days so that every target is in the page's report.
// Usage: make-practice-history FILE [TARGETS]   (default 100000; FILE must not exist yet)
#include "history/PracticeHistory.h"
#include "theory/Fretboard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

constexpr int targetsPerDrill = 100;

history::FoundTarget target(std::mt19937& random, bool named, history::WallClock::time_point at)
{
    std::uniform_int_distribution<int> string(0, theory::stringCount - 1);
    std::uniform_int_distribution<int> fret(0, 12);
    std::uniform_real_distribution<double> response(0.6, 7.0);
    std::bernoulli_distribution firstTry(0.7);
    const int s = string(random);
    history::FoundTarget found;
    found.midiNote = theory::positionNote(s, fret(random));
    found.stringIndex = named ? s : -1;
    found.response_s = response(random);
    found.shownAt = at - std::chrono::milliseconds(static_cast<long>(found.response_s * 1000));
    found.foundAt = at;
    found.firstTry = firstTry(random);
    if (!found.firstTry) {
        found.wrongNames = {"C4"};
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::filesystem::exists(argv[1])) {
        std::fprintf(stderr, "usage: make-practice-history NEW_FILE [TARGETS]\n");
        return 2;
    }
    const long count = argc > 2 ? std::atol(argv[2]) : 100000;
    history::PracticeHistory history(argv[1]);
    std::mt19937 random(14);
    const auto now = history::WallClock::now();
    const long drills = (count + targetsPerDrill - 1) / targetsPerDrill;
    // From 29 days ago up to an hour ago, evenly.
    const auto span = std::chrono::hours(29 * 24);
    for (long d = 0; d < drills; ++d) {
        const auto startedAt = now - std::chrono::hours(1) - span + span * d / drills;
        history::DrillStart start;
        start.startedAt = startedAt;
        start.mode = d % 3 == 2 ? training::TrainingMode::Ear : training::TrainingMode::Fretboard;
        start.selection = "[Selection]\nRoot=0\n";
        start.notesPerSession = targetsPerDrill;
        start.detector = "standard";
        const auto id = history.beginDrill(start);
        if (!id) {
            std::fprintf(stderr, "%s\n", history.lastError().c_str());
            return 1;
        }
        int firstTry = 0;
        int answered = 0;
        double session_s = 0.0;
        for (int i = 0; i < targetsPerDrill && d * targetsPerDrill + i < count; ++i) {
            const auto found = target(random, start.mode == training::TrainingMode::Fretboard,
                                      startedAt + std::chrono::seconds(5 * (i + 1)));
            if (!history.recordTarget(*id, found)) {
                std::fprintf(stderr, "%s\n", history.lastError().c_str());
                return 1;
            }
            firstTry += found.firstTry ? 1 : 0;
            ++answered;
            session_s += found.response_s;
        }
        history.endDrill(*id, history::DrillEnd{firstTry, answered, session_s});
    }
    std::printf("%ld targets in %ld drills written to %s\n", count, drills, argv[1]);
    return 0;
}
