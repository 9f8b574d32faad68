#include "HistoryFixture.h"
#include "history/DueToday.h"
#include "history/PracticeHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <random>

namespace {

using namespace history;
using namespace historyfixture;
using namespace std::chrono_literals;

// A learner whose memory of each position follows an exponential forgetting curve of its own (not
// the model's power law): recall after t days is exp(-t / strength). A position never learnt is
// worked out slowly after a wrong note. Each time it is recalled its strength grows, little when it
// was still fresh and much when it had faded (the spacing effect large review logs show: about
// doubled when recall had fallen to 90 %); a forgotten one starts again from a day.
class Learner {
public:
    explicit Learner(std::uint32_t seed) : random_(seed) {}

    // Answers the position at time at: first try or not, and the response time.
    std::pair<bool, double> answer(std::size_t position, WallClock::time_point at)
    {
        Memory& memory = memories_[position];
        const double recall = recallOf(memory, at);
        const bool recalled = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < recall;
        memory.strength_d = recalled ? memory.strength_d * (1.0 + 10.0 * (1.0 - recall)) : 1.0;
        memory.last = at;
        memory.learnt = true;
        // Sure and fast when the memory is fresh, slower as it fades; worked out in six seconds.
        return recalled ? std::pair{true, 0.7 + 3.0 * (1.0 - recall)} : std::pair{false, 6.0};
    }

    // Positions the learner would find first try, fast (recall at least 90 %), at time at.
    int known(std::size_t positions, WallClock::time_point at) const
    {
        int count = 0;
        for (std::size_t p = 0; p < positions; ++p) {
            const auto found = memories_.find(p);
            count += found != memories_.end() && recallOf(found->second, at) >= 0.9 ? 1 : 0;
        }
        return count;
    }

private:
    struct Memory {
        double strength_d = 1.0;
        WallClock::time_point last;
        bool learnt = false;
    };

    static double recallOf(const Memory& memory, WallClock::time_point at)
    {
        if (!memory.learnt) {
            return 0.0;
        }
        const double elapsed_d = std::chrono::duration<double>(at - memory.last).count() / 86400.0;
        return std::exp(-elapsed_d / memory.strength_d);
    }

    std::map<std::size_t, Memory> memories_;
    std::mt19937 random_;
};

constexpr int kSessions = 20;
constexpr std::size_t kTargetsPerSession = 20;

// The default training selection's places, frets 0 to 12 of every string: 78 positions, each asked
// on its string.
std::vector<theory::Position> neck()
{
    std::vector<theory::Position> positions;
    for (int string = 0; string < theory::stringCount; ++string) {
        for (int fret = 0; fret <= 12; ++fret) {
            positions.push_back({string, fret, theory::positionNote(string, fret)});
        }
    }
    return positions;
}

std::size_t indexOf(const std::vector<theory::Position>& positions, std::int32_t note, std::int32_t string)
{
    const auto found = std::find_if(positions.begin(), positions.end(), [&](const theory::Position& p) {
        return p.note == note && p.stringIndex == string;
    });
    return static_cast<std::size_t>(found - positions.begin());
}

// Due first: the due positions, most overdue first, then positions never asked, in neck order.
std::vector<std::size_t> dueFirst(PracticeHistory& history, const std::vector<theory::Position>& positions,
                                  WallClock::time_point at)
{
    const std::vector<DuePosition> known =
        history.memoryPositions(training::TrainingMode::Fretboard, positions);
    std::vector<std::size_t> order;
    for (const DuePosition& due : dueToday(known, at).due) {
        order.push_back(indexOf(positions, due.midiNote, due.stringIndex));
    }
    for (std::size_t p = 0; p < positions.size(); ++p) {
        const bool asked = std::any_of(known.begin(), known.end(), [&](const DuePosition& due) {
            return indexOf(positions, due.midiNote, due.stringIndex) == p;
        });
        if (!asked) {
            order.push_back(p);
        }
    }
    order.resize(std::min(order.size(), kTargetsPerSession));
    return order;
}

// Shuffled: the whole neck as a deck, a fresh order each time through, as drills deal by default.
class Deck {
public:
    explicit Deck(std::size_t size) : random_(5), cards_(size) {}

    std::vector<std::size_t> deal()
    {
        std::vector<std::size_t> session;
        while (session.size() < kTargetsPerSession) {
            if (next_ == cards_.size()) {
                std::iota(cards_.begin(), cards_.end(), 0);
                std::shuffle(cards_.begin(), cards_.end(), random_);
                next_ = 0;
            }
            session.push_back(cards_[next_++]);
        }
        return session;
    }

private:
    std::mt19937 random_;
    std::vector<std::size_t> cards_;
    std::size_t next_ = 0;
};

using SpacedPracticeTest = HistoryTest;

// Twenty daily sessions of twenty targets over the neck, by the same kind of learner: drills of due
// positions first leave more positions known the day after than shuffled drills.
TEST_F(SpacedPracticeTest, DueFirstDrillsLeaveMorePositionsKnownThanShuffledOnes)
{
    const std::vector<theory::Position> positions = neck();
    std::map<bool, int> known;
    for (const bool byDue : {true, false}) {
        const fs::path path = folder / (byDue ? "due.sqlite3" : "shuffled.sqlite3");
        PracticeHistory history(path);
        Learner learner(11);
        Deck deck(positions.size());
        WallClock::time_point at = kNoon;
        for (int session = 0; session < kSessions; ++session) {
            const auto id = history.beginDrill(drill(training::TrainingMode::Fretboard, at));
            ASSERT_TRUE(id) << history.lastError();
            const std::vector<std::size_t> order = byDue ? dueFirst(history, positions, at) : deck.deal();
            for (const std::size_t p : order) {
                at += 10s;
                const auto [firstTry, response_s] = learner.answer(p, at);
                ASSERT_TRUE(history.recordTarget(
                    *id, found(positions[p].note, positions[p].stringIndex, at, firstTry, response_s)));
            }
            at = kNoon + 24h * (session + 1);
        }
        known[byDue] = learner.known(positions.size(), at);
    }
    RecordProperty("known_due_first", known[true]);
    RecordProperty("known_shuffled", known[false]);
    std::printf("positions known after %d sessions: due first %d, shuffled %d of %zu\n", kSessions,
                known[true], known[false], positions.size());
    EXPECT_GT(known[true], known[false]);
}

} // namespace
