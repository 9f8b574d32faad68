#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace training {

// Deals the distinct notes of a selection like a shuffled deck: each note once per cycle,
// a fresh order every cycle, and never the same note twice in a row, across a cycle seam too.
// Weights put more cards of weak notes in each cycle's deck (see reshuffle).
class NoteShuffler {
public:
    // The most cards one note gets in a cycle, however weak it is.
    static constexpr int kMaxCards = 4;

    // Seeded once from the platform's nondeterministic source.
    NoteShuffler();
    // A fixed seed, so that tests can replay a sequence.
    explicit NoteShuffler(std::uint32_t seed);

    // Keeps the distinct notes in ascending order; the next call to next() deals a new cycle.
    // A note's weight (missing: 1) is its average number of cards per cycle, 1 to kMaxCards;
    // without weights above 1 the shuffler deals exactly as it always has.
    void setNotes(std::vector<int> midiNotes, const std::map<int, double>& weights = {});

    // Throws std::logic_error when there are no notes (callers check before starting).
    int next();

    void reshuffle();

    const std::vector<int>& notes() const { return notes_; }

private:
    std::vector<int> cardCounts();
    void shuffleDeck();
    void dealWithoutRepeats(std::vector<int> counts);

    // Distinct, ascending.
    std::vector<int> notes_;
    // Weights above 1 of notes in notes_; empty when every note weighs 1.
    std::map<int, double> weights_;
    // The current cycle, in dealing order.
    std::vector<int> deck_;
    std::uint64_t position_ = 0;
    int last_ = 0;
    bool hasLast_ = false;
    std::mt19937 generator_;
};

} // namespace training
