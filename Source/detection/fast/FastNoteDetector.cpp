#include "detection/fast/FastNoteDetector.h"

#include <algorithm>
#include <cmath>

namespace detection {

namespace {

// Two different notes an octave or more apart.
bool octaveApart(int a, int b)
{
    return a != b && (a - b) % 12 == 0;
}

float rmsOf(std::span<const float> samples)
{
    float energy = 0.0f;
    for (const float sample : samples) {
        energy += sample * sample;
    }
    return std::sqrt(energy / static_cast<float>(std::max<std::size_t>(1, samples.size())));
}

std::size_t samplesOf(float duration_s, float sampleRate_Hz)
{
    return static_cast<std::size_t>(duration_s * sampleRate_Hz);
}

} // namespace

FastNoteDetector::FastNoteDetector(float sampleRate_Hz, const DetectionConfig& config)
    : tuning_(config.fast), sampleRate_Hz_(sampleRate_Hz), onset_(sampleRate_Hz, tuning_),
      pitch_(tuning_, sampleRate_Hz, tuning_.lowestSearched_Hz(), tuning_.highestSearched_Hz(),
             samplesOf(tuning_.longestStretch_s, sampleRate_Hz)),
      checks_(tuning_, sampleRate_Hz, tuning_.lowestSearched_Hz(), tuning_.highestSearched_Hz()),
      ringing_(tuning_, sampleRate_Hz, tuning_.highestSearched_Hz()),
      choice_(tuning_, sampleRate_Hz, 2 * pitch_.longestLag(), pitch_.maxWindow()),
      history_(static_cast<std::size_t>(SampleRingBuffer::kCapacity) +
               static_cast<std::size_t>(sampleRate_Hz)),
      frame_(onset_.frameLength()), stretch_(pitch_.maxWindow()),
      lookAfter_(samplesOf(tuning_.lookAfter_s, sampleRate_Hz)),
      lookBack_(samplesOf(tuning_.lookBack_s, sampleRate_Hz)),
      lookTail_(samplesOf(tuning_.lookTail_s, sampleRate_Hz)),
      leastLookSpan_(samplesOf(tuning_.leastLookSpan_s, sampleRate_Hz)),
      lookEvery_(samplesOf(tuning_.lookEvery_s, sampleRate_Hz)),
      newestRise_(samplesOf(tuning_.newestRise_s, sampleRate_Hz)),
      giveUpAfter_(samplesOf(tuning_.giveUp_s, sampleRate_Hz)),
      overrun_(std::min<std::size_t>(samplesOf(tuning_.overrun_s, sampleRate_Hz),
                                     SampleRingBuffer::kCapacity - 1)),
      stretchLimit_(samplesOf(tuning_.clearStretch_s, sampleRate_Hz)), nextFrameEnd_(onset_.frameLength())
{
}

DetectorState FastNoteDetector::state() const
{
    return phase_ == Phase::Listening ? DetectorState::Listening
           : named()                  ? DetectorState::NoteDetected
                                      : DetectorState::Collecting;
}

bool FastNoteDetector::collecting() const
{
    return phase_ == Phase::Collecting || phase_ == Phase::CollectingRepeat || looking();
}

bool FastNoteDetector::update(SampleRingBuffer& ring)
{
    onsetSeen_ = false;
    const auto available = static_cast<std::size_t>(ring.available());
    if (available == 0) {
        return false;
    }
    const DetectorState previous = state();
    if (available >= overrun_) {
        ring.discardAll();
        restart();
        return previous != state();
    }
    history_.take(ring, available);
    runOnsets();
    if (named() && !onsetSeen_) {
        startLook();
    }
    if (!collecting() || (looking() && history_.taken() < judgedAt_ + lookEvery_)) {
        return previous != state();
    }
    judgedAt_ = history_.taken();
    const Heard heard = noteOfPluck();
    const int note = heard.note;
    const float frequency_Hz = heard.frequency_Hz;
    const bool repeat = note >= 0 && isRepeat(note);
    const bool wide = onsetTraits_.wide;
    bool rose = note >= 0 && wide && partialsRose(frequency_Hz, tuning_.partialsRisen);
    // A soft onset under the note named, whose partials did not rise over what rang before it,
    // may still be a pluck that note hid: it is judged from now on as a look is.
    if (note >= 0 && wide && onsetTraits_.afterName && !looking() && !repeat && !rose) {
        phase_ = repeatSeen() ? Phase::LookingRepeat : Phase::Looking;
        lookedNote_ = -1;
        rose = partialsRose(frequency_Hz, tuning_.partialsRisen);
    }
    // A soft pluck heard only as a slow rise is named only from partials that rose. A look never
    // names a pitch in harmony with the ringing note: as that note fades, one of its harmonics
    // can outlast the rest, and in noise the NSDF can find a multiple of its period.
    const bool plucked =
        note >= 0 && (!wide || rose) && !(looking() && ringing_.harmonicWith(frequency_Hz, checks_));
    // Under a ringing note and noise one tick's pitch can be chance: a look names only a note it
    // found on the tick before as well, or whose first partials all rose while the input does
    // not rise at its newest samples (a pluck under way, whose onset comes next).
    const bool confirmed =
        !looking() || note == lookedNote_ ||
        (plucked && partialsRose(frequency_Hz, tuning_.partialsChecked) && !risingAtNewest());
    // An update of a block or two judges as soon as a stretch barely holds enough periods: it
    // names a pluck only when the update before found the same note, or both its stretches did.
    const bool stable = looking() || available > static_cast<std::size_t>(tuning_.confirmedUpdate_samples) ||
                        note == lookedNote_ || heard.agreed;
    lookedNote_ = repeat ? -1 : note;
    if (repeat) {
        phase_ = looking() ? Phase::LookingRepeat : Phase::CollectingRepeat;
    } else if (plucked && confirmed && stable) {
        note_ = heardNote(frequency_Hz, clarity_, onsetAt_, sampleRate_Hz_);
        named_ = {note, frequency_Hz, onsetAt_, history_.taken()};
        phase_ = Phase::Named;
        return true;
    }
    if (history_.taken() - onsetAt_ > giveUpAfter_ || heard.laterPluck) {
        // A look goes back to the note named. One that found nothing clear, not even that note,
        // shows it has faded: there is nothing left to look under.
        phase_ = looking() && !repeatSeen()  ? Phase::NamedLooksOver
                 : looking() || repeatSeen() ? Phase::Named
                                             : Phase::Listening;
        return state() == DetectorState::Listening && previous != state();
    }
    return previous != state();
}

void FastNoteDetector::restart()
{
    onset_.reset();
    nextFrameEnd_ = history_.taken() + onset_.frameLength();
    phase_ = Phase::Listening;
}

void FastNoteDetector::runOnsets()
{
    while (nextFrameEnd_ <= history_.taken()) {
        history_.copyOut(nextFrameEnd_ - frame_.size(), frame_);
        if (onset_.process(frame_)) {
            onsetAt_ = attackIn(nextFrameEnd_ - onset_.hop() - onset_.attackSpan(), nextFrameEnd_);
            // An onset while the last one is still being named belongs to the same pluck (or the
            // same change of colour): it keeps what the first onset found. One during a look
            // comes after the note named, as the look does.
            const bool samePluck = collecting() && !looking();
            const bool afterName = named() || looking();
            OnsetTraits& traits = onsetTraits_;
            traits.rose = (onset_.onsetRose() && !onset_.onsetSoonAfterRise()) || (samePluck && traits.rose);
            traits.afterName = afterName || (samePluck && traits.afterName);
            traits.heardWhenNamed =
                (afterName && onsetAt_ < named_.namedAtSample) || (samePluck && traits.heardWhenNamed);
            traits.wide = onset_.onsetWide() && (!samePluck || traits.wide);
            onsetSeen_ = true;
            startCollecting(Phase::Collecting);
        }
        nextFrameEnd_ += onset_.hop();
    }
}

void FastNoteDetector::startCollecting(Phase phase)
{
    ringing_.forget();
    phase_ = phase;
}

// A look under the ringing note for a pluck that made no onset: collected from where the input
// rose most lately, and named as a soft pluck is, only from partials that rose.
void FastNoteDetector::startLook()
{
    const std::uint64_t taken = history_.taken();
    if (phase_ == Phase::NamedLooksOver || taken < onsetAt_ + lookAfter_ + lookTail_) {
        return;
    }
    const std::uint64_t to = taken - lookTail_;
    const std::uint64_t from =
        std::max(onsetAt_ + lookAfter_, taken - std::min<std::uint64_t>(taken, lookBack_));
    if (from + leastLookSpan_ >= to) {
        return;
    }
    onsetAt_ = attackIn(from, to);
    onsetTraits_ = {.rose = false, .wide = true, .afterName = true, .heardWhenNamed = false};
    lookedNote_ = -1;
    startCollecting(Phase::Looking);
}

std::uint64_t FastNoteDetector::attackIn(std::uint64_t from, std::uint64_t to) const
{
    const std::size_t block = std::max<std::size_t>(16, onset_.hop() / 4);
    return history_.attackIn(from, to, block, from + frame_.size() / 2);
}

// A pluck under way at the newest samples, whose onset is not heard yet.
bool FastNoteDetector::risingAtNewest() const
{
    const std::uint64_t taken = history_.taken();
    return history_.levelBetween(taken - newestRise_, taken) >
           tuning_.newestRise_amplitude * history_.levelOf(newestSince(onsetAt_));
}

Stretch FastNoteDetector::newestSince(std::uint64_t start) const
{
    return StretchChoice::newestSince(start, history_.taken(), stretchLimit_);
}

// The note of the pluck from the stretch after the string settled and the first stretch after the
// attack, or -1 while it is not clear yet.
FastNoteDetector::Heard FastNoteDetector::noteOfPluck()
{
    const std::uint64_t taken = history_.taken();
    const std::uint64_t first = choice_.firstStart(onsetAt_);
    if (!choice_.covers(first, taken)) {
        return {};
    }
    stretchLimit_ = choice_.limit(history_, first, onset_.noiseFloor());
    // A note under a ringing one only fades: a louder stretch after the ringing note was found
    // again holds the next pluck, whose onset is not known yet.
    const float level = history_.levelOf(newestSince(first));
    const bool laterPluck = repeatSeen() && level > stretchLevel_;
    stretchLevel_ = level;
    if (laterPluck) {
        return {.laterPluck = true};
    }
    const Stretch firstStretch = StretchChoice::firstAfter(first, taken, stretchLimit_);
    const float firstLevel = history_.levelOf(firstStretch);
    // In noise about as loud as the note the first stretch, longer and louder, holds more of it.
    const bool faint = choice_.faint(onset_.noiseFloor(), firstLevel);
    const std::uint64_t settled = choice_.settledStart(onsetAt_);
    if (!choice_.covers(settled, taken)) {
        return noteWhileSettling(firstStretch, settled, faint);
    }
    const Stretch settledStretch = newestSince(settled);
    const bool dying = choice_.dying(history_.levelOf(settledStretch), firstLevel);
    return noteOfBoth(firstStretch, settledStretch, faint || dying, faint);
}

// Too soon for two periods of the lowest string since the string settled: the pitch of the first
// stretch tells whether the note is high enough to need fewer, and the settled stretch names it.
FastNoteDetector::Heard FastNoteDetector::noteWhileSettling(Stretch firstStretch, std::uint64_t settled,
                                                            bool faint)
{
    const Heard first = noteOfStretch(firstStretch);
    if (first.note < 0 || faint) {
        return first;
    }
    if (history_.taken() < settled + choice_.settledLength(first.frequency_Hz)) {
        return {};
    }
    Heard settledNote = noteOfStretch(newestSince(settled));
    settledNote.agreed = agree(first, settledNote);
    return settledNote.note >= 0 && octaveApart(first.note, settledNote.note) ? Heard{} : settledNote;
}

// The settled stretch names the note, and the first one when that finds nothing; a note that dies
// fast, or is as faint as the noise, the other way round (firstAsked). The two an octave apart
// while the settled stretch is still growing: more of it decides.
FastNoteDetector::Heard FastNoteDetector::noteOfBoth(Stretch firstStretch, Stretch settledStretch,
                                                     bool firstAsked, bool faint)
{
    const Stretch asked = firstAsked ? firstStretch : settledStretch;
    const Stretch other = firstAsked ? settledStretch : firstStretch;
    if (faint || !choice_.growing(settledStretch)) {
        const Heard note = noteOfStretch(asked);
        return note.note >= 0 ? note : noteOfStretch(other);
    }
    // The stretch asked last leaves its spectrum for the checks that follow.
    const Heard otherNote = noteOfStretch(other);
    Heard note = noteOfStretch(asked);
    if (note.note < 0) {
        return otherNote.note < 0 ? Heard{} : noteOfStretch(other);
    }
    note.agreed = agree(note, otherNote);
    return otherNote.note >= 0 && octaveApart(note.note, otherNote.note) ? Heard{} : note;
}

FastNoteDetector::Heard FastNoteDetector::noteOfStretch(Stretch heard)
{
    const std::uint64_t from = heard.from;
    const float level = history_.levelOf(heard);
    const float floorShare = onset_.noiseFloor() / level;
    // What noise leaves of a periodic stretch's NSDF (1 without noise): at a noise power of N
    // against a level of S + N a perfectly periodic note reaches only 1 - N / (S + N).
    const float noiseScale = 1.0f - std::min(tuning_.largestNoiseShare_power, floorShare * floorShare);
    const float clarity = tuning_.minimumClarity * noiseScale;
    float frequency_Hz = 0.0f;
    const std::span<float> stretch(stretch_.data(), heard.length);
    if (!ringing_.measured()) {
        ringing_.measure(history_, onsetAt_, stretchLimit_,
                         onsetTraits_.afterName ? named_.frequency_Hz : 0.0f, pitch_, stretch_);
    }
    if (ringing_.stillRings(level, history_, onsetAt_)) {
        const float residue = ringing_.comb(history_, onsetAt_, from, stretch);
        const float left = rmsOf(stretch);
        // A look has no attack to tell a new note by: what the comb leaves must stand out from
        // its residue as well.
        const bool overResidue = left >= tuning_.residueRise_amplitude * residue;
        if (left >= tuning_.newNoteShare_amplitude * level &&
            ((!repeatSeen() && !looking()) || overResidue)) {
            // A new pluck's colouring by the comb is undone. Under a louder note, only what the
            // comb weakened is raised back: lowering what it strengthened too would leave the soft
            // note's fundamental all but alone to set its period, which the short stretch after a
            // soft attack can measure a semitone off.
            const Colouring colouring = onsetTraits_.rose ? Colouring::Undone
                                        : left >= tuning_.pluckOverResidue_amplitude * residue
                                            ? Colouring::WeakenedRaised
                                            : Colouring::Kept;
            frequency_Hz = pitchOf(stretch, clarity, noiseScale, &ringing_.lastComb(), colouring);
        }
    }
    if (frequency_Hz <= 0.0f) {
        history_.copyOut(from, stretch);
        frequency_Hz = pitchOf(stretch, clarity, noiseScale, nullptr, Colouring::Kept);
        // Two looks at which of the ringing note's partials rose: all of its first eight on
        // average, which tells the octave from the double octave best; then the new note's first
        // two partials alone, for a note whose higher partials stay weak.
        const MeasuredStretch spectrum = pitch_.spectrum(onset_);
        if (frequency_Hz > 0.0f && ringing_.stillRings(level, history_, onsetAt_)) {
            frequency_Hz = ringing_.aboveNote(frequency_Hz, measured_Hz_, spectrum);
        }
        if (ringing_.isNote(frequency_Hz)) {
            const float above = ringing_.noteOnHarmonic(spectrum);
            if (above > 0.0f) {
                frequency_Hz = above;
            }
        }
        // Once the stretch as heard has found the ringing note again, a pitch it rules is that
        // note (alone, or its period merged with the new note's), not a new one.
        if (repeatSeen() && ringing_.rules(frequency_Hz, measured_Hz_, checks_)) {
            frequency_Hz = 0.0f;
        }
    }
    if (frequency_Hz <= 0.0f) {
        return {};
    }
    const auto note = static_cast<int>(std::lround(69.0 + 12.0 * std::log2(frequency_Hz / 440.0)));
    if (note < tuning_.lowestNote || note > tuning_.highestNote) {
        return {};
    }
    return {.note = note, .frequency_Hz = frequency_Hz, .clarity = clarity_};
}

// Two stretches of one update confirm each other as two updates would only when both measured
// the note clearly.
bool FastNoteDetector::agree(const Heard& a, const Heard& b) const
{
    return a.note >= 0 && a.note == b.note && std::min(a.clarity, b.clarity) >= tuning_.agreedClarity;
}

// A pluck heard only as a slow rise is soft: too few of its partials stand above what rings and
// the noise to judge an octave by, so its period stands as measured. What a look finds has rung
// for a while, its partials grown in full.
float FastNoteDetector::pitchOf(std::span<const float> stretch, float clarity, float noiseScale,
                                const Comb* comb, Colouring colouring)
{
    const bool checkHarmonics = !onsetTraits_.wide || looking();
    const PitchResult result =
        pitch_.measure(stretch, clarity, noiseScale, onset_, comb, colouring, checkHarmonics, checks_);
    if (result.measured_Hz > 0.0f) {
        measured_Hz_ = result.measured_Hz;
        clarity_ = result.clarity;
    }
    return result.frequency_Hz;
}

// Whether enough of the pitch's first partials rose since just before the attack. A look's attack
// can come long after the ringing note's: its partials then rose against how that note faded
// since, whose partials leak into the bins around them.
bool FastNoteDetector::partialsRose(float frequency_Hz, int needed) const
{
    const MeasuredStretch spectrum = pitch_.spectrum(onset_);
    const float shorter = static_cast<float>(spectrum.length()) / static_cast<float>(ringing_.length());
    const float rise =
        tuning_.partialRise_power * shorter * shorter * (looking() ? ringing_.change(spectrum) : 1.0f);
    return checks_.partialsRose(frequency_Hz, spectrum, needed, rise);
}

// An onset in a note that still rings, without a rise in level, that finds the same note again
// is that note's own change of colour (its release, a second bump of its attack), not a pluck.
// So is a slow rise that brings back the pitch that rang before it, and the onset of a pluck
// that the last name already heard.
bool FastNoteDetector::isRepeat(int note) const
{
    const OnsetTraits& traits = onsetTraits_;
    if (note == named_.midiNote && traits.afterName &&
        (traits.heardWhenNamed || (!traits.rose && !replucked()))) {
        return true;
    }
    return traits.wide && ringing_.isNote(measured_Hz_);
}

// The same string plucked again need not be louder than it still rang, but it breaks the
// ringing waveform. A look has no onset whose waveform could break.
bool FastNoteDetector::replucked() const
{
    return !looking() && ringing_.restarted(history_, onsetAt_);
}

} // namespace detection
