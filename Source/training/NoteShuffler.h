#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace training {

// Deals the distinct notes of a selection like a shuffled deck: each note once per cycle,
// a fresh order every cycle, and never the same note twice in a row across a cycle seam.
class NoteShuffler {
public:
    // Seeded once from the platform's nondeterministic source.
    NoteShuffler();
    // A fixed seed, so that tests can replay a sequence.
    explicit NoteShuffler(std::uint32_t seed);

    // Keeps the distinct notes in ascending order; the next call to next() deals a new cycle.
    void setNotes(std::vector<int> midiNotes);

    // Throws std::logic_error when there are no notes (callers check before starting).
    int next();

    void reshuffle();

    const std::vector<int>& notes() const { return notes_; }

private:
    std::vector<int> notes_;
    std::uint64_t position_ = 0;
    int last_ = 0;
    bool hasLast_ = false;
    std::mt19937 generator_;
};

} // namespace training
