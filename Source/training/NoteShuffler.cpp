#include "training/NoteShuffler.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace training {

namespace {

using Index = std::uniform_int_distribution<std::size_t>;

constexpr std::size_t noNote = static_cast<std::size_t>(-1);

std::uint32_t nondeterministicSeed()
{
    std::random_device source;
    return static_cast<std::uint32_t>(source());
}

// Whether a card of note i may be dealt next out of `left` cards: it is not the note just dealt,
// and the cards after it can still be dealt without a repeat, which holds exactly when no note
// has more than half of them, rounded up, and note i (which cannot open them) not more than
// half rounded down.
bool mayComeNext(const std::vector<int>& counts, std::size_t i, std::size_t previous, int left)
{
    if (counts[i] == 0 || i == previous) {
        return false;
    }
    const int rest = left - 1;
    for (std::size_t j = 0; j < counts.size(); ++j) {
        const int after = j == i ? counts[j] - 1 : counts[j];
        const int limit = j == i ? rest / 2 : (rest + 1) / 2;
        if (after > limit) {
            return false;
        }
    }
    return true;
}

} // namespace

NoteShuffler::NoteShuffler() : NoteShuffler(nondeterministicSeed()) {}

NoteShuffler::NoteShuffler(std::uint32_t seed) : generator_(seed) {}

void NoteShuffler::setNotes(std::vector<int> midiNotes, const std::map<int, double>& weights)
{
    std::sort(midiNotes.begin(), midiNotes.end());
    midiNotes.erase(std::unique(midiNotes.begin(), midiNotes.end()), midiNotes.end());
    notes_ = std::move(midiNotes);
    deck_ = notes_;
    position_ = deck_.size();
    hasLast_ = false;
    weights_.clear();
    // One note has nothing to be weighed against.
    if (notes_.size() < 2) {
        return;
    }
    for (const int note : notes_) {
        const auto found = weights.find(note);
        // A weight of 1 or less, or no number at all, is the plain one card per cycle.
        if (found != weights.end() && found->second > 1.0) {
            weights_[note] = std::min(found->second, static_cast<double>(kMaxCards));
        }
    }
}

int NoteShuffler::next()
{
    if (notes_.empty()) {
        throw std::logic_error("NoteShuffler has no notes to pick from");
    }
    if (position_ >= deck_.size()) {
        reshuffle();
    }
    last_ = deck_[position_++];
    hasLast_ = true;
    return last_;
}

// Without weights the deck holds each note once and is shuffled in place, cycle after cycle.
// With weights every cycle gets a new deck in which each note still has at least one card, so
// none is starved, and a weak note has more (cardCounts); it is dealt by dealWithoutRepeats.
void NoteShuffler::reshuffle()
{
    if (weights_.empty()) {
        shuffleDeck();
    } else {
        dealWithoutRepeats(cardCounts());
    }
    position_ = 0;
}

// A note of weight w gets floor(w) cards and one more with the chance w - floor(w), so w on
// average. No note may have more cards than all the others together: no order of such a deck
// avoids a repeat, so the largest share is cut to that (two notes thus always alternate).
std::vector<int> NoteShuffler::cardCounts()
{
    std::vector<int> counts(notes_.size(), 1);
    for (std::size_t i = 0; i < notes_.size(); ++i) {
        const auto found = weights_.find(notes_[i]);
        if (found != weights_.end()) {
            const double whole = std::floor(found->second);
            const bool extra = std::bernoulli_distribution(found->second - whole)(generator_);
            counts[i] = static_cast<int>(whole) + (extra ? 1 : 0);
        }
    }
    const auto largest = std::max_element(counts.begin(), counts.end());
    const int others = std::accumulate(counts.begin(), counts.end(), 0) - *largest;
    *largest = std::min(*largest, std::max(others, 1));
    return counts;
}

void NoteShuffler::shuffleDeck()
{
    const std::size_t count = deck_.size();
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = Index(0, i)(generator_);
        if (i != j) {
            std::swap(deck_[i], deck_[j]);
        }
    }
    // The seam rule: a cycle never opens with the note that closed the previous one.
    if (hasLast_ && count >= 2 && deck_[0] == last_) {
        const std::size_t k = Index(0, count - 2)(generator_);
        std::swap(deck_[0], deck_[k + 1]);
    }
}

// Deals the cards one at a time, each drawn evenly from the cards that may come next (see
// mayComeNext): never the note just dealt, also across the seam, and never into a corner where
// only repeats are left.
void NoteShuffler::dealWithoutRepeats(std::vector<int> counts)
{
    std::size_t previous = noNote;
    if (hasLast_) {
        previous =
            static_cast<std::size_t>(std::lower_bound(notes_.begin(), notes_.end(), last_) - notes_.begin());
    }
    int left = std::accumulate(counts.begin(), counts.end(), 0);
    std::vector<int> choices(counts.size());
    deck_.clear();
    while (left > 0) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            choices[i] = mayComeNext(counts, i, previous, left) ? counts[i] : 0;
            total += static_cast<std::size_t>(choices[i]);
        }
        if (total == 0) {
            throw std::logic_error("NoteShuffler dealt a deck it cannot finish without a repeat");
        }
        std::size_t card = Index(0, total - 1)(generator_);
        std::size_t i = 0;
        while (card >= static_cast<std::size_t>(choices[i])) {
            card -= static_cast<std::size_t>(choices[i]);
            ++i;
        }
        deck_.push_back(notes_[i]);
        --counts[i];
        --left;
        previous = i;
    }
}

} // namespace training
