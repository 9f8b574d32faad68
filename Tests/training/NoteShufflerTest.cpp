#include "training/NoteShuffler.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace training;

namespace {

std::vector<int> deal(NoteShuffler& shuffler, std::size_t count)
{
    std::vector<int> dealt;
    for (std::size_t i = 0; i < count; ++i) {
        dealt.push_back(shuffler.next());
    }
    return dealt;
}

} // namespace

TEST(NoteShuffler, DealingWithoutNotesIsAProgrammingError)
{
    NoteShuffler shuffler(1);
    const auto expectNoNotesError = [&] {
        try {
            shuffler.next();
            FAIL() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "NoteShuffler has no notes to pick from");
        }
    };
    expectNoNotesError();
    shuffler.setNotes({60, 62});
    shuffler.next();
    shuffler.setNotes({});
    expectNoNotesError();
}

TEST(NoteShuffler, KeepsDistinctNotesInAscendingOrder)
{
    NoteShuffler shuffler(1);
    shuffler.setNotes({64, 60, 60, 52, 64});
    EXPECT_EQ(shuffler.notes(), (std::vector<int>{52, 60, 64}));
}

TEST(NoteShuffler, ASingleNoteIsDealtEveryTime)
{
    NoteShuffler shuffler(7);
    shuffler.setNotes({45});
    EXPECT_EQ(deal(shuffler, 5), (std::vector<int>(5, 45)));
}

TEST(NoteShuffler, EveryCycleDealsEachNoteOnceAndNeverRepeatsAcrossTheSeam)
{
    const std::vector<std::vector<int>> inputs = {{60, 60, 64}, {40, 41, 42}, {40, 45, 50, 55, 59, 64, 69}};
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        for (const auto& input : inputs) {
            NoteShuffler shuffler(seed);
            shuffler.setNotes(input);
            const std::vector<int> distinct = shuffler.notes();
            const std::size_t n = distinct.size();
            const std::vector<int> dealt = deal(shuffler, n * 30);
            for (std::size_t start = 0; start < dealt.size(); start += n) {
                std::vector<int> cycle(dealt.begin() + static_cast<std::ptrdiff_t>(start),
                                       dealt.begin() + static_cast<std::ptrdiff_t>(start + n));
                std::sort(cycle.begin(), cycle.end());
                EXPECT_EQ(cycle, distinct) << "seed " << seed << " cycle at " << start;
            }
            for (std::size_t i = 1; i < dealt.size(); ++i) {
                EXPECT_NE(dealt[i], dealt[i - 1]) << "seed " << seed << " call " << i;
            }
        }
    }
}

TEST(NoteShuffler, SetNotesStartsANewCycleWithoutTheSeamRule)
{
    // With two notes the seam rule forces strict alternation, so a repeat right after
    // setNotes can only come from the fresh start; over many seeds it must happen.
    bool repeatedAfterSetNotes = false;
    for (std::uint32_t seed = 0; seed < 64 && !repeatedAfterSetNotes; ++seed) {
        NoteShuffler shuffler(seed);
        shuffler.setNotes({60, 64});
        const int first = shuffler.next();
        shuffler.setNotes({60, 64});
        repeatedAfterSetNotes = shuffler.next() == first;
    }
    EXPECT_TRUE(repeatedAfterSetNotes);
}

TEST(NoteShuffler, SetNotesDropsTheRestOfTheCurrentCycle)
{
    NoteShuffler shuffler(3);
    shuffler.setNotes({40, 41, 42, 43});
    shuffler.next();
    shuffler.setNotes({70, 71});
    const std::vector<int> dealt = deal(shuffler, 2);
    EXPECT_EQ(std::set<int>(dealt.begin(), dealt.end()), (std::set<int>{70, 71}));
}

TEST(NoteShuffler, TheSameSeedReplaysTheSameSequence)
{
    NoteShuffler a(42);
    NoteShuffler b(42);
    a.setNotes({40, 45, 50, 55, 59, 64});
    b.setNotes({40, 45, 50, 55, 59, 64});
    EXPECT_EQ(deal(a, 60), deal(b, 60));
}

TEST(NoteShuffler, ASeedDealsTheSequenceItAlwaysHas)
{
    // Recorded from the shuffler before weights existed: without weights it must deal exactly
    // this, so a drill without the weak-note option is what it always was.
    NoteShuffler shuffler(2024);
    shuffler.setNotes({64, 40, 45, 50, 55, 59, 40});
    EXPECT_EQ(deal(shuffler, 24), (std::vector<int>{40, 64, 55, 59, 50, 45, 55, 50, 40, 59, 64, 45,
                                                    40, 55, 59, 64, 45, 50, 59, 50, 45, 55, 64, 40}));
    shuffler.setNotes({60, 62, 64, 65});
    EXPECT_EQ(deal(shuffler, 12), (std::vector<int>{62, 60, 64, 65, 64, 60, 62, 65, 64, 65, 60, 62}));
}

TEST(NoteShuffler, WeightsOfOneOrLessChangeNothing)
{
    const std::vector<int> notes = {40, 45, 50, 55, 59, 64};
    NoteShuffler plain(99);
    NoteShuffler weighed(99);
    plain.setNotes(notes);
    weighed.setNotes(notes, {{40, 1.0}, {45, 0.25}, {50, -3.0}, {55, std::nan("")}, {61, 4.0}});
    EXPECT_EQ(deal(weighed, 60), deal(plain, 60));

    NoteShuffler single(5);
    single.setNotes({45}, {{45, 4.0}});
    EXPECT_EQ(deal(single, 5), (std::vector<int>(5, 45)));
}

namespace {

// Checks the rules a weighted deal keeps: only the selection's notes, never one twice in a row,
// and every note within every stretch of two of the longest possible cycles.
void expectFairDeal(const std::vector<int>& dealt, const std::set<int>& selection, std::size_t longestCycle)
{
    std::map<int, std::size_t> lastSeen;
    for (std::size_t i = 0; i < dealt.size(); ++i) {
        ASSERT_TRUE(selection.count(dealt[i])) << dealt[i] << " at " << i;
        if (i > 0) {
            ASSERT_NE(dealt[i], dealt[i - 1]) << "at " << i;
        }
        lastSeen[dealt[i]] = i;
        for (const int note : selection) {
            const std::size_t since = lastSeen.count(note) ? i - lastSeen[note] : i + longestCycle;
            ASSERT_LT(since, 2 * longestCycle) << note << " starved at " << i;
        }
    }
}

} // namespace

TEST(NoteShuffler, WeakNotesComeUpMoreOftenAndTheOthersStillComeUp)
{
    const std::vector<int> notes = {40, 45, 50, 55, 59, 64};
    NoteShuffler shuffler(2024);
    shuffler.setNotes(notes, {{45, 3.0}, {59, 2.5}, {64, 9.0}, {61, 4.0}});
    const std::vector<int> dealt = deal(shuffler, 12000);
    expectFairDeal(dealt, {notes.begin(), notes.end()}, 3 + 1 + 3 + 4 + 3);

    std::map<int, double> count;
    for (const int note : dealt) {
        ++count[note];
    }
    // Three notes weigh 1; the others come up about their weight times as often (64 at most 4).
    const double plain = (count[40] + count[50] + count[55]) / 3;
    EXPECT_NEAR(count[45] / plain, 3.0, 0.15);
    EXPECT_NEAR(count[59] / plain, 2.5, 0.15);
    EXPECT_NEAR(count[64] / plain, 4.0, 0.2);
    for (const int note : {40, 50, 55}) {
        EXPECT_NEAR(count[note] / plain, 1.0, 0.1) << note;
    }
}

TEST(NoteShuffler, AnyWeightsKeepTheRules)
{
    // Small selections are where a heavy note could leave only repeats: a note never gets more
    // cards than all the others together, so two notes still alternate.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> weight(0.0, 6.0);
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const std::size_t size = 2 + seed % 8;
        std::vector<int> notes;
        std::map<int, double> weights;
        for (std::size_t i = 0; i < size; ++i) {
            notes.push_back(40 + static_cast<int>(i) * 3);
            weights[notes.back()] = weight(random);
        }
        NoteShuffler shuffler(seed);
        shuffler.setNotes(notes, weights);
        const std::vector<int> dealt = deal(shuffler, 400);
        SCOPED_TRACE(seed);
        expectFairDeal(dealt, {notes.begin(), notes.end()}, size * NoteShuffler::kMaxCards);
        if (size == 2) {
            for (std::size_t i = 2; i < dealt.size(); ++i) {
                ASSERT_EQ(dealt[i], dealt[i - 2]);
            }
        }
    }
}

TEST(NoteShuffler, CyclesComeInEveryOrder)
{
    // Four notes have 24 orders; a shuffle that favoured some would leave others unseen
    // or far below their share over 4800 cycles (about 200 each, fewer where the seam bans one).
    NoteShuffler shuffler(2024);
    shuffler.setNotes({1, 2, 3, 4});
    std::map<std::vector<int>, int> seen;
    for (int cycle = 0; cycle < 4800; ++cycle) {
        ++seen[deal(shuffler, 4)];
    }
    EXPECT_EQ(seen.size(), 24u);
    for (const auto& [order, count] : seen) {
        EXPECT_GT(count, 100) << order[0] << order[1] << order[2] << order[3];
    }
}

TEST(NoteShuffler, UnseededShufflersDiffer)
{
    // Two shufflers from the nondeterministic source dealing 20 notes in the same order
    // has a chance of about 1 in 20!; equal sequences mean the seed is not random.
    NoteShuffler a;
    NoteShuffler b;
    std::vector<int> notes(20);
    for (int i = 0; i < 20; ++i) {
        notes[static_cast<std::size_t>(i)] = 40 + i;
    }
    a.setNotes(notes);
    b.setNotes(notes);
    EXPECT_NE(deal(a, 20), deal(b, 20));
}
