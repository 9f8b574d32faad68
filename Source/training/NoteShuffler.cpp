#include "training/NoteShuffler.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace training {

namespace {

std::uint32_t nondeterministicSeed()
{
    std::random_device source;
    return static_cast<std::uint32_t>(source());
}

} // namespace

NoteShuffler::NoteShuffler() : NoteShuffler(nondeterministicSeed()) {}

NoteShuffler::NoteShuffler(std::uint32_t seed) : generator_(seed) {}

void NoteShuffler::setNotes(std::vector<int> midiNotes)
{
    std::sort(midiNotes.begin(), midiNotes.end());
    midiNotes.erase(std::unique(midiNotes.begin(), midiNotes.end()), midiNotes.end());
    notes_ = std::move(midiNotes);
    position_ = notes_.size();
    hasLast_ = false;
}

int NoteShuffler::next()
{
    if (notes_.empty()) {
        throw std::logic_error("NoteShuffler has no notes to pick from");
    }
    if (position_ >= notes_.size()) {
        reshuffle();
    }
    last_ = notes_[position_++];
    hasLast_ = true;
    return last_;
}

void NoteShuffler::reshuffle()
{
    using Index = std::uniform_int_distribution<std::size_t>;
    const std::size_t count = notes_.size();
    for (std::size_t i = 1; i < count; ++i) {
        const std::size_t j = Index(0, i)(generator_);
        if (i != j) {
            std::swap(notes_[i], notes_[j]);
        }
    }
    // The seam rule: a cycle never opens with the note that closed the previous one.
    if (hasLast_ && count >= 2 && notes_[0] == last_) {
        const std::size_t k = Index(0, count - 2)(generator_);
        std::swap(notes_[0], notes_[k + 1]);
    }
    position_ = 0;
}

} // namespace training
