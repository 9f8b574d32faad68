#include "detection/FastNoteDetector.h"

#include "detection/CleanSample.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>

namespace detection {

namespace {

// E2 to E6 with a semitone and more to spare for a string out of tune.
constexpr float kLowest_Hz = 77.0f;
constexpr float kHighest_Hz = 1450.0f;
constexpr int kLowestNote = 40;
constexpr int kHighestNote = 88;
// The pick's noise comes before the string settles into its period.
constexpr float kAttackSkip_s = 0.004f;
// The partials keep changing their balance for some 20 ms after that (the pick's transient, each
// partial's own rise), which can lead the NSDF to the wrong octave: the period is measured best
// on what follows.
constexpr float kSettle_s = 0.024f;
// Six periods of the pitch first heard hold three of the octave below it, enough for the NSDF and
// the octave checks: a high note need not wait as long as the lowest string.
constexpr float kSettledPeriods = 6.0f;
// A note whose settled stretch has fallen below this share of its first stretch's level dies
// fast (a muted string): by then little of it stands above the noise, so its first stretch is
// asked first.
constexpr float kDyingShare = 0.4f;
// A note is faint when the noise floor reaches this share of its first stretch's level.
constexpr float kFaintShare = 0.7f;
// The longest stretch measured in clear input: three periods of the low E and a bit. Over more, a
// low string's stretched partials and its drifting pitch blur its period.
constexpr float kClearStretch_s = 0.045f;
// In noise within 26 dB of a note's level, a note not clear yet is measured on the next ticks
// from up to some eight periods of the low E, over which the noise averages out.
constexpr float kNoisyShare = 0.05f;
constexpr float kLongestStretch_s = 0.1f;
// A pluck soft enough to hide under the note still ringing makes no onset of its own. So while a
// named note rings, from this long after its attack on, every tick looks under it for a new one:
// with an attack where the input rose most between kLookBack_s and kLookTail_s ago (at least
// kLeastLookSpan_s to search), measured as a soft pluck's would be.
constexpr float kLookAfter_s = 0.15f;
constexpr float kLookBack_s = 0.15f;
constexpr float kLookTail_s = 0.05f;
// A look is judged at most this often, however often the detector is updated: it names only what
// two looks in a row found, and at every block two would be the same sound heard twice.
constexpr float kLookEvery_s = 0.04f;
// Updates that bring at most this many samples (the audio callback's blocks) name a pluck only
// once two of them agree; longer ones (a 50 ms tick's) judge from one.
constexpr std::size_t kConfirmedUpdate = 1024;
constexpr float kLeastLookSpan_s = 0.02f;
// The input rises at its newest samples when their level is this much above the newest stretch's.
constexpr float kNewestRise_s = 0.01f;
constexpr float kNewestRise = 1.5f;
// A pluck that is not clear by then is left unnamed.
constexpr float kGiveUp_s = 0.35f;
// More waiting audio than this means the main loop stalled: start over on fresh samples.
constexpr float kOverrun_s = 0.5f;
constexpr float kMinimumClarity = 0.8f;
// Noise adds to the NSDF's energy term but not to its correlation: at a noise power of N against
// a level of S + N a perfectly periodic note reaches only 1 - N / (S + N). The clarity asked for
// is lowered by that share, for noise up to half the level.
constexpr float kLargestNoiseShare = 0.5f;
// The level just before an attack, over this long, tells whether the last note still rings:
// when it holds this share of the new level or more.
constexpr float kRingCheck_s = 0.01f;
constexpr float kRingingShare = 0.1f;
// Without the last note, at least this share of the level must remain to name the new one from it.
constexpr float kNewNoteShare = 0.2f;
// Once the stretch as heard has found the ringing note again, the comb's output holds a new note
// only when it is this much louder (6 dB) than what the comb left of the ringing note alone just
// before the attack: that residue (the note's own wavering) stays after the attack as well.
constexpr float kResidueRise = 2.0f;
// A comb's output this much louder (18 dB) than that residue holds a new pluck, though its onset
// did not rise over the louder note still ringing.
constexpr float kPluckOverResidue = 8.0f;
// A new note on a harmonic of the ringing one shows as that harmonic's partials rising from
// before the attack this much more (6 dB) than any other of the ringing note's partials.
constexpr float kPartialRise = 4.0f;
// Blocks before a candidate attack that it is compared with.
constexpr std::size_t kAttackContext = 4;
constexpr float kTinyEnergy = 1e-12f;
// A new note whose partials all fall on the ringing note's makes every 2nd (or 3rd, or 4th) of
// the ringing note's partials rise at its attack and leaves the rest dying away: the multiples'
// mean rise must stand this far (12 dB) above the rest's.
constexpr float kMultiplesRise = 12.0f;
constexpr std::size_t kAveragedPartials = 8;
// And they must rise themselves (6 dB), as a pluck's partials do, not only outlast the rest.
constexpr float kMultiplesOwnRise = 6.0f;
constexpr float kQuarterTone = 1.0293022f;
// A half or third of the period (or twice the period) whose NSDF reaches this is a candidate.
constexpr float kSubPeriodPeak = 0.5f;
// Checked again from the corrected pitch, so two octaves up are found as well.
constexpr int kHarmonicCheckSteps = 2;
// The lower of two candidates an octave apart is the note when its odd partials stand out from
// the even ones beside them. Partials are judged against their neighbours, not against the
// strongest: a low string's second harmonic can dwarf all the rest. The fundamental is left
// out, as a guitar body's resonances and a sympathetic open string sound below many notes. A
// string's partials never fall 20 dB below both neighbours at the third and the fifth alike
// (no pluck point silences both), so that is the higher note; 8 dB or less is the lower one;
// between, the NSDF's choice stands.
constexpr float kOddPartialsOfHigher = 0.01f;
constexpr float kOddPartialsOfLower = 0.16f;
// Likewise a twelfth: when the lower candidate's 4th and 5th partials lie 13 dB or more below
// its 3rd and 6th, it is the twelfth above (its 1st and 2nd are left out: the body resonates
// there).
constexpr float kOtherPartialsOfHigherTwelfth = 0.05f;
// A partial the comb passes with less than this power gain (of 4 at most) cannot be judged.
constexpr float kLeastCombGain = 0.25f;
// A bin the comb weakened is raised back by at most this power gain (6 dB).
constexpr float kMostRestored = 2.0f;
// A pitch named in noise must show its partials: of its first four, three must stand this far
// above the noise's mean power in their bins (6 dB, which the largest of the few bins searched
// seldom reaches by chance). A subharmonic that the NSDF picks in noise has only every n-th.
constexpr int kPartialsChecked = 4;
constexpr int kPartialsStandingOut = 3;
// After the comb, the first partials it passes are judged instead, among this many.
constexpr int kPartialsSearched = 8;
// Partials are looked for below this share of the sample rate, short of the Nyquist frequency.
constexpr float kHighestPartial = 0.45f;
// A pluck heard only as a slow rise is soft: two of its first four partials risen over what
// sounded there before the attack tell it from a change in what already rang.
constexpr int kPartialsRisen = 2;
constexpr float kPartialOverNoise = 4.0f;
// The noise's share taken off a partial before the octave and twelfth checks compare it: the
// largest of the few bins searched holds about twice the noise's mean power.
constexpr float kNoiseInPartial = 2.0f;
// The sum of squares of a Hann taper, per sample of its length.
constexpr float kHannSquares = 0.375f;
// The NSDF is measured on the stretch's spectrum less twice the steady noise in each bin, so the
// bins that hold only noise add next to nothing: one in seven holds more than twice its mean.
constexpr float kNoiseTakenOff = 2.0f;
// Half the stretch's power from the pitch up must be left after that. Noise alone keeps about a
// seventh of its own, however loud; a note keeps most of its partials.
constexpr float kLeastAboveNoise = 0.5f;

std::size_t powerOfTwoAtLeast(std::size_t count)
{
    std::size_t size = 1;
    while (size < count) {
        size *= 2;
    }
    return size;
}

// The power gain of a comb y = x - kept * x(one period back) at a frequency whose phase over that
// period has the given cosine.
float combGainAt(float kept, float cosine)
{
    return 1.0f + kept * kept - 2.0f * kept * cosine;
}

// How many of a pitch's first partials pass a test.
template <typename Test> int partialsPassing(float frequency_Hz, Test passes)
{
    int passing = 0;
    for (int harmonic = 1; harmonic <= kPartialsChecked; ++harmonic) {
        passing += passes(frequency_Hz * static_cast<float>(harmonic)) ? 1 : 0;
    }
    return passing;
}

// Whether a ratio of two pitches is a whole number, to a quarter tone.
bool nearWholeMultiple(float ratio)
{
    return ratio > 1.0f / kQuarterTone && std::abs(ratio - std::round(ratio)) < (kQuarterTone - 1.0f) * ratio;
}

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

} // namespace

FastNoteDetector::FastNoteDetector(float sampleRate_Hz, const DetectionConfig&)
    : sampleRate_Hz_(sampleRate_Hz), onset_(sampleRate_Hz),
      period_(sampleRate_Hz, kLowest_Hz, kHighest_Hz,
              static_cast<std::size_t>(kLongestStretch_s * sampleRate_Hz)),
      history_(powerOfTwoAtLeast(static_cast<std::size_t>(SampleRingBuffer::kCapacity) +
                                 static_cast<std::size_t>(sampleRate_Hz))),
      frame_(onset_.frameLength()), stretch_(period_.maxWindow()), stretchNoise_(period_.binCount()),
      stretchWeight_(period_.binCount()), nextFrameEnd_(onset_.frameLength()),
      attackSkip_(static_cast<std::size_t>(kAttackSkip_s * sampleRate_Hz)),
      settleSkip_(static_cast<std::size_t>(kSettle_s * sampleRate_Hz)),
      neededStretch_(2 * period_.longestLag()),
      clearStretch_(static_cast<std::size_t>(kClearStretch_s * sampleRate_Hz)), stretchLimit_(clearStretch_),
      lookAfter_(static_cast<std::size_t>(kLookAfter_s * sampleRate_Hz)),
      lookBack_(static_cast<std::size_t>(kLookBack_s * sampleRate_Hz)),
      lookTail_(static_cast<std::size_t>(kLookTail_s * sampleRate_Hz)),
      lookEvery_(static_cast<std::size_t>(kLookEvery_s * sampleRate_Hz)),
      leastLookSpan_(static_cast<std::size_t>(kLeastLookSpan_s * sampleRate_Hz)),
      newestRise_(static_cast<std::size_t>(kNewestRise_s * sampleRate_Hz)),
      giveUpAfter_(static_cast<std::size_t>(kGiveUp_s * sampleRate_Hz)),
      overrun_(std::min<std::size_t>(static_cast<std::size_t>(kOverrun_s * sampleRate_Hz),
                                     SampleRingBuffer::kCapacity - 1))
{
}

bool FastNoteDetector::update(SampleRingBuffer& ring)
{
    onsetSeen_ = false;
    const auto available = static_cast<std::size_t>(ring.available());
    if (available == 0) {
        return false;
    }
    const DetectorState previous = state_;
    if (available >= overrun_) {
        ring.discardAll();
        restart();
        return previous != state_;
    }
    take(ring, available);
    runOnsets();
    if (state_ == DetectorState::NoteDetected && !onsetSeen_) {
        startLook();
    }
    if (state_ == DetectorState::Collecting && looking_ && taken_ < lookedAt_ + lookEvery_) {
        return previous != state_;
    }
    if (state_ == DetectorState::Collecting) {
        lookedAt_ = taken_;
        const int note = noteOfPluck();
        const bool repeat = note >= 0 && isRepeat(note);
        bool rose = note >= 0 && onsetWide_ && partialsRose(frequency_Hz_, kPartialsRisen);
        // A soft onset under the note named, whose partials did not rise over what rang before
        // it, may still be a pluck that note hid: it is judged from now on as a look is.
        if (note >= 0 && onsetWide_ && onsetAfterName_ && !looking_ && !repeat && !rose) {
            looking_ = true;
            lookedNote_ = -1;
            rose = partialsRose(frequency_Hz_, kPartialsRisen);
        }
        // A soft pluck heard only as a slow rise is named only from partials that rose. A look
        // never names a pitch in harmony with the ringing note: as that note fades, one of its
        // harmonics can outlast the rest, and in noise the NSDF can find a multiple of its period.
        const bool plucked =
            note >= 0 && (!onsetWide_ || rose) && !(looking_ && harmonicWithRinging(frequency_Hz_));
        // Under a ringing note and noise one tick's pitch can be chance: a look names only a note
        // it found on the tick before as well, or whose first partials all rose while the input
        // does not rise at its newest samples (a pluck under way, whose onset comes next).
        const bool confirmed =
            !looking_ || note == lookedNote_ ||
            (plucked && partialsRose(frequency_Hz_, kPartialsChecked) && !risingAtNewest());
        // An update of a block or two judges as soon as a stretch barely holds enough periods:
        // it names a pluck only when the update before found the same note.
        const bool stable = looking_ || available > kConfirmedUpdate || note == lookedNote_;
        lookedNote_ = repeat ? -1 : note;
        if (repeat) {
            repeatSeen_ = true;
        } else if (plucked && confirmed && stable) {
            looking_ = false;
            note_ = heardNote(frequency_Hz_, clarity_, onsetAt_, sampleRate_Hz_);
            lastNote_ = note;
            namedFrequency_Hz_ = frequency_Hz_;
            namedAt_ = taken_;
            state_ = DetectorState::NoteDetected;
            return true;
        }
        if (taken_ - onsetAt_ > giveUpAfter_ || laterPluck_) {
            // A look goes back to the note named. One that found nothing clear, not even that
            // note, shows it has faded: there is nothing left to look under.
            looksOver_ = looksOver_ || (looking_ && !repeatSeen_);
            state_ = repeatSeen_ || looking_ ? DetectorState::NoteDetected : DetectorState::Listening;
            return state_ == DetectorState::Listening && previous != state_;
        }
    }
    return previous != state_;
}

void FastNoteDetector::restart()
{
    onset_.reset();
    nextFrameEnd_ = taken_ + onset_.frameLength();
    state_ = DetectorState::Listening;
}

void FastNoteDetector::take(SampleRingBuffer& ring, std::size_t count)
{
    const std::size_t mask = history_.size() - 1;
    while (count > 0) {
        const std::size_t at = static_cast<std::size_t>(taken_) & mask;
        const std::size_t piece = std::min(count, history_.size() - at);
        ring.read(history_.data() + at, piece);
        // Whoever filled the ring, one broken sample must not poison the running floors.
        cleanSamples({history_.data() + at, piece});
        taken_ += piece;
        count -= piece;
    }
}

void FastNoteDetector::copyOut(std::uint64_t from, std::span<float> out) const
{
    const std::size_t mask = history_.size() - 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = history_[static_cast<std::size_t>(from + i) & mask];
    }
}

void FastNoteDetector::runOnsets()
{
    while (nextFrameEnd_ <= taken_) {
        copyOut(nextFrameEnd_ - frame_.size(), frame_);
        if (onset_.process(frame_)) {
            onsetAt_ = attackIn(nextFrameEnd_ - onset_.hop() - onset_.attackSpan(), nextFrameEnd_);
            // An onset while the last one is still being named belongs to the same pluck (or
            // the same change of colour): it keeps what the first onset found. One during a look
            // comes after the note named, as the look does.
            const bool collecting = state_ == DetectorState::Collecting;
            const bool samePluck = collecting && !looking_;
            const bool afterName = state_ == DetectorState::NoteDetected || (collecting && looking_);
            onsetRose_ = (onset_.onsetRose() && !onset_.onsetSoonAfterOnset()) || (samePluck && onsetRose_);
            onsetAfterName_ = afterName || (samePluck && onsetAfterName_);
            attackHeardWhenNamed_ =
                (afterName && onsetAt_ < namedAt_) || (samePluck && attackHeardWhenNamed_);
            onsetWide_ = onset_.onsetWide() && (!samePluck || onsetWide_);
            onsetSeen_ = true;
            looking_ = false;
            looksOver_ = false;
            startCollecting();
        }
        nextFrameEnd_ += onset_.hop();
    }
}

void FastNoteDetector::startCollecting()
{
    ringingMeasured_ = false;
    repeatSeen_ = false;
    laterPluck_ = false;
    state_ = DetectorState::Collecting;
}

// A look under the ringing note for a pluck that made no onset: collected from where the input
// rose most lately, and named as a soft pluck is, only from partials that rose.
void FastNoteDetector::startLook()
{
    if (looksOver_ || taken_ < onsetAt_ + lookAfter_ + lookTail_) {
        return;
    }
    const std::uint64_t to = taken_ - lookTail_;
    const std::uint64_t from =
        std::max(onsetAt_ + lookAfter_, taken_ - std::min<std::uint64_t>(taken_, lookBack_));
    if (from + leastLookSpan_ >= to) {
        return;
    }
    onsetAt_ = attackIn(from, to);
    onsetRose_ = false;
    onsetAfterName_ = true;
    attackHeardWhenNamed_ = false;
    onsetWide_ = true;
    looking_ = true;
    lookedNote_ = -1;
    startCollecting();
}

// A pluck under way at the newest samples, whose onset is not heard yet.
bool FastNoteDetector::risingAtNewest() const
{
    return levelBetween(taken_ - newestRise_, taken_) > kNewestRise * levelOf(newestSince(onsetAt_));
}

// The note of the pluck from the stretch after the string settled and the first stretch after the
// attack, or -1 while it is not clear yet.
int FastNoteDetector::noteOfPluck()
{
    const std::uint64_t first = onsetAt_ + attackSkip_;
    if (taken_ < first + neededStretch_) {
        return -1;
    }
    const std::uint64_t clearEnd = first + std::min<std::uint64_t>(taken_ - first, clearStretch_);
    const bool noisy = onset_.noiseFloor() > kNoisyShare * levelBetween(first, clearEnd);
    stretchLimit_ = noisy ? stretch_.size() : clearStretch_;
    // A note under a ringing one only fades: a louder stretch after the ringing note was found
    // again holds the next pluck, whose onset is not known yet.
    const float level = levelOf(newestSince(first));
    laterPluck_ = repeatSeen_ && level > stretchLevel_;
    stretchLevel_ = level;
    if (laterPluck_) {
        return -1;
    }
    const Stretch firstStretch = firstAfter(first);
    const float firstLevel = levelOf(firstStretch);
    // In noise about as loud as the note the first stretch, longer and louder, holds more of it.
    const bool faint = onset_.noiseFloor() > kFaintShare * firstLevel;
    const std::uint64_t settled = onsetAt_ + settleSkip_;
    if (taken_ < settled + neededStretch_) {
        return noteWhileSettling(firstStretch, settled, faint);
    }
    const Stretch settledStretch = newestSince(settled);
    const bool dying = levelOf(settledStretch) < kDyingShare * firstLevel;
    return noteOfBoth(firstStretch, settledStretch, faint || dying, faint);
}

// Too soon for two periods of the lowest string since the string settled: the pitch of the first
// stretch tells whether the note is high enough to need fewer, and the settled stretch names it.
int FastNoteDetector::noteWhileSettling(Stretch firstStretch, std::uint64_t settled, bool faint)
{
    const int firstNote = noteOfStretch(firstStretch);
    if (firstNote < 0 || faint) {
        return firstNote;
    }
    const auto needed = static_cast<std::uint64_t>(kSettledPeriods * sampleRate_Hz_ / frequency_Hz_);
    if (taken_ < settled + needed) {
        return -1;
    }
    const int settledNote = noteOfStretch(newestSince(settled));
    return settledNote >= 0 && octaveApart(firstNote, settledNote) ? -1 : settledNote;
}

// The settled stretch names the note, and the first one when that finds nothing; a note that dies
// fast, or is as faint as the noise, the other way round (firstAsked). The two an octave apart
// while the settled stretch is still growing: more of it decides.
int FastNoteDetector::noteOfBoth(Stretch firstStretch, Stretch settledStretch, bool firstAsked, bool faint)
{
    const Stretch asked = firstAsked ? firstStretch : settledStretch;
    const Stretch other = firstAsked ? settledStretch : firstStretch;
    const bool growing = settledStretch.length < clearStretch_;
    if (faint || !growing) {
        const int note = noteOfStretch(asked);
        return note >= 0 ? note : noteOfStretch(other);
    }
    // The stretch asked last leaves its spectrum and pitch for the checks that follow.
    const int otherNote = noteOfStretch(other);
    const int note = noteOfStretch(asked);
    if (note < 0) {
        return otherNote < 0 ? -1 : noteOfStretch(other);
    }
    return otherNote >= 0 && octaveApart(note, otherNote) ? -1 : note;
}

// The stretch from a sample on, as long as has come and the period estimate takes.
FastNoteDetector::Stretch FastNoteDetector::firstAfter(std::uint64_t start) const
{
    return {start, std::min<std::size_t>(static_cast<std::size_t>(taken_ - start), stretchLimit_)};
}

// The newest stretch as long as the period estimate takes, none of it before a sample.
FastNoteDetector::Stretch FastNoteDetector::newestSince(std::uint64_t start) const
{
    const std::size_t length = firstAfter(start).length;
    return {taken_ - length, length};
}

float FastNoteDetector::levelOf(Stretch stretch) const
{
    return levelBetween(stretch.from, stretch.from + stretch.length);
}

int FastNoteDetector::noteOfStretch(Stretch heard)
{
    const std::uint64_t from = heard.from;
    const std::size_t length = heard.length;
    const float level = levelOf(heard);
    const float floorShare = onset_.noiseFloor() / level;
    noiseScale_ = 1.0f - std::min(kLargestNoiseShare, floorShare * floorShare);
    const float clarity = kMinimumClarity * noiseScale_;
    float frequency_Hz = 0.0f;
    const std::span<float> stretch(stretch_.data(), length);
    if (!ringingMeasured_) {
        measureRinging();
    }
    if (previousStillRings(level)) {
        const float residue = withoutPreviousNote(from, stretch);
        const float left = rmsOf(stretch);
        // A look has no attack to tell a new note by: what the comb leaves must stand out from
        // its residue as well.
        const bool overResidue = left >= kResidueRise * residue;
        if (left >= kNewNoteShare * level && ((!repeatSeen_ && !looking_) || overResidue)) {
            // A new pluck's colouring by the comb is undone. Under a louder note, only what the comb
            // weakened is raised back: lowering what it strengthened too would leave the soft
            // note's fundamental all but alone to set its period, which the short stretch after a
            // soft attack can measure a semitone off.
            const Colouring colouring = onsetRose_                            ? Colouring::Undone
                                        : left >= kPluckOverResidue * residue ? Colouring::WeakenedRaised
                                                                              : Colouring::Kept;
            frequency_Hz = clearFrequency(stretch, clarity, true, colouring);
        }
    }
    if (frequency_Hz <= 0.0f) {
        copyOut(from, stretch);
        frequency_Hz = clearFrequency(stretch, clarity, false, Colouring::Kept);
        // Two looks at which of the ringing note's partials rose: all of its first eight on
        // average, which tells the octave from the double octave best; then the new note's
        // first two partials alone, for a note whose higher partials stay weak.
        if (frequency_Hz > 0.0f && previousStillRings(level)) {
            frequency_Hz = aboveRingingNote(frequency_Hz, length);
        }
        if (isRingingNote(frequency_Hz)) {
            const float above = noteOnRingingHarmonic();
            if (above > 0.0f) {
                frequency_Hz = above;
            }
        }
        if (repeatSeen_ && ruledByRinging(frequency_Hz)) {
            frequency_Hz = 0.0f;
        }
    }
    if (frequency_Hz <= 0.0f) {
        return -1;
    }
    const auto note = static_cast<int>(std::lround(69.0 + 12.0 * std::log2(frequency_Hz / 440.0)));
    if (note < kLowestNote || note > kHighestNote) {
        return -1;
    }
    frequency_Hz_ = frequency_Hz;
    return note;
}

// The pitch of a clearly periodic stretch, after the octave and twelfth checks; 0 otherwise.
// For a new pluck the comb's colouring is undone as well: it weights the new note's partials
// unevenly (a ringing note far above leaves little of its fundamental), and the NSDF can take the
// wrong octave from them.
float FastNoteDetector::clearFrequency(std::span<const float> stretch, float minimumClarity, bool combed,
                                       Colouring colouring)
{
    stretchLength_ = stretch.size();
    prepareStretchSpectrum(combed, colouring);
    const bool weighted = combed && colouring != Colouring::Kept;
    const PeriodEstimator::Estimate estimate = period_.estimate(
        stretch, stretchNoise_, weighted ? std::span<const float>(stretchWeight_) : std::span<const float>());
    if (estimate.frequency_Hz <= 0.0f || estimate.clarity < minimumClarity ||
        estimate.aboveNoise < kLeastAboveNoise) {
        return 0.0f;
    }
    float frequency_Hz = estimate.frequency_Hz;
    measured_Hz_ = frequency_Hz;
    clarity_ = estimate.clarity;
    // The NSDF's peak is at most three periods late: after a twelfth up only the octaves are asked.
    // A pluck heard only as a slow rise is soft: too few of its partials stand above what rings
    // and the noise to judge an octave by, so its period stands as measured. What a look finds
    // has rung for a while, its partials grown in full.
    bool twelfthAsked = true;
    for (int step = 0; step < kHarmonicCheckSteps && (!onsetWide_ || looking_); ++step) {
        const float checked = withHarmonicChecks(frequency_Hz, combed, twelfthAsked);
        twelfthAsked = twelfthAsked && checked < 2.5f * frequency_Hz;
        frequency_Hz = checked;
    }
    return partialsStandOut(frequency_Hz, combed) ? frequency_Hz : 0.0f;
}

// The steady noise's power in each bin of the stretch's plain spectrum, as the comb left it; and
// unless its colouring is kept, the weight that puts each bin back as it sounded before the comb
// (or only those it weakened). Bins the comb all but removed hold only the ringing note's residue
// and are left out; no bin is raised more than kMostRestored, so the residue beside a notch stays
// small.
void FastNoteDetector::prepareStretchSpectrum(bool combed, Colouring colouring)
{
    const float binWidth_Hz = period_.binWidth_Hz();
    const float scale = kNoiseTakenOff * static_cast<float>(stretchLength_);
    for (std::size_t k = 0; k < stretchNoise_.size(); ++k) {
        stretchNoise_[k] = scale * onset_.noisePowerNear(static_cast<float>(k) * binWidth_Hz);
    }
    if (!combed) {
        return;
    }
    // The comb's gain, with its phase stepped bin by bin.
    const double step = 2.0 * std::numbers::pi * binWidth_Hz / ringing_Hz_;
    const std::complex<double> rotation = std::polar(1.0, step);
    std::complex<double> turn = 1.0;
    for (std::size_t k = 0; k < stretchNoise_.size(); ++k) {
        const float gain = combGainAt(combKept_, static_cast<float>(turn.real()));
        stretchNoise_[k] *= gain;
        if (colouring != Colouring::Kept) {
            const float undone = colouring == Colouring::Undone ? 1.0f / gain : std::max(1.0f, 1.0f / gain);
            stretchWeight_[k] = gain < kLeastCombGain ? 0.0f : std::min(kMostRestored, undone);
        }
        turn *= rotation;
    }
}

// Whether enough of the pitch's first partials rose since just before the attack. A look's attack
// can come long after the ringing note's: its partials then rose against how that note faded
// since, whose partials leak into the bins around them.
bool FastNoteDetector::partialsRose(float frequency_Hz, int needed) const
{
    const float shorter = static_cast<float>(stretchLength_) / static_cast<float>(ringingLength_);
    const float rise = kPartialRise * shorter * shorter * (looking_ ? ringingChange() : 1.0f);
    return partialsPassing(frequency_Hz, [&](float partial_Hz) {
               return period_.powerNear(partial_Hz) > rise * period_.keptPowerNear(partial_Hz);
           }) >= needed;
}

// The power of the ringing note's first partials in the last stretch against just before the
// attack (for the same length), at most 1.
float FastNoteDetector::ringingChange() const
{
    if (ringingPartials_[1] <= 0.0f) {
        return 1.0f;
    }
    const float shorter = static_cast<float>(stretchLength_) / static_cast<float>(ringingLength_);
    float now = 0.0f;
    float before = kTinyEnergy;
    for (std::size_t k = 1; k <= kAveragedPartials; ++k) {
        now += period_.powerNear(static_cast<float>(k) * ringing_Hz_);
        before += shorter * shorter * ringingPartials_[k];
    }
    return std::min(1.0f, now / before);
}

// The steady noise's power in the last stretch's spectrum near a frequency.
float FastNoteDetector::noiseNear(float frequency_Hz) const
{
    return kHannSquares * static_cast<float>(stretchLength_) * onset_.noisePowerNear(frequency_Hz);
}

// The power of the last stretch's spectrum near a frequency less the steady noise's share of it.
float FastNoteDetector::powerOverNoise(float frequency_Hz) const
{
    return std::max(0.0f, period_.powerNear(frequency_Hz) - kNoiseInPartial * noiseNear(frequency_Hz));
}

// Whether enough of the pitch's first partials stand out above the steady noise. Without noise
// every partial with any power does. After the comb, a partial it all but took out cannot: the
// next partials it passes stand in for those.
bool FastNoteDetector::partialsStandOut(float frequency_Hz, bool combed) const
{
    const auto standsOut = [&](float partial_Hz) {
        return period_.powerNear(partial_Hz) > kPartialOverNoise * noiseNear(partial_Hz);
    };
    if (partialsPassing(frequency_Hz, standsOut) >= kPartialsStandingOut) {
        return true;
    }
    if (!combed) {
        return false;
    }
    int judged = 0;
    int standing = 0;
    for (int harmonic = 1; harmonic <= kPartialsSearched && judged < kPartialsChecked; ++harmonic) {
        const float partial_Hz = frequency_Hz * static_cast<float>(harmonic);
        if (partial_Hz < kHighestPartial * sampleRate_Hz_ && combGain(partial_Hz) >= kLeastCombGain) {
            ++judged;
            standing += standsOut(partial_Hz) ? 1 : 0;
        }
    }
    return standing >= kPartialsStandingOut;
}

// The pitch of what sounds just before the attack, measured once per onset: the last note, named
// or not. When it is not clear, the last note named while it was current.
void FastNoteDetector::measureRinging()
{
    ringingMeasured_ = true;
    ringing_Hz_ = onsetAfterName_ ? namedFrequency_Hz_ : 0.0f;
    ringingPartials_.fill(0.0f);
    period_.keepSpectrum(false);
    ringingLength_ = stretchLimit_;
    if (onsetAt_ < ringingLength_) {
        return;
    }
    const std::span<float> before(stretch_.data(), ringingLength_);
    copyOut(onsetAt_ - ringingLength_, before);
    const PeriodEstimator::Estimate estimate = period_.estimate(before);
    period_.keepSpectrum(true);
    if (estimate.frequency_Hz > 0.0f && estimate.clarity >= kMinimumClarity) {
        ringing_Hz_ = estimate.frequency_Hz;
    }
    for (std::size_t k = 1; k < ringingPartials_.size(); ++k) {
        ringingPartials_[k] =
            ringing_Hz_ > 0.0f ? period_.powerNear(static_cast<float>(k) * ringing_Hz_) : 0.0f;
    }
}

// A stretch whose period is the note still ringing, whose attack raised only every 2nd, 3rd or 4th of
// that note's partials, holds a new note that many times higher: all its partials fall on the
// ringing note's, so the comb took it out along with the ringing note.
float FastNoteDetector::aboveRingingNote(float frequency_Hz, std::size_t length) const
{
    if (ringingPartials_[1] <= 0.0f || !isRingingNote(measured_Hz_)) {
        return frequency_Hz;
    }
    // A partial's power grows with the square of the window's length.
    const float shorter = static_cast<float>(ringingLength_) / static_cast<float>(length);
    std::array<float, kAveragedPartials> rise_dB{};
    for (std::size_t i = 0; i < rise_dB.size(); ++i) {
        const float now = shorter * shorter * period_.powerNear(static_cast<float>(i + 1) * ringing_Hz_);
        rise_dB[i] = 10.0f * std::log10((now + kTinyEnergy) / (ringingPartials_[i + 1] + kTinyEnergy));
    }
    float best = kMultiplesRise;
    int bestMultiple = 1;
    for (int multiple = 2; multiple <= 4; ++multiple) {
        float multiples = 0.0f;
        float rest = 0.0f;
        int count = 0;
        for (std::size_t i = 0; i < rise_dB.size(); ++i) {
            const bool isMultiple = (i + 1) % static_cast<std::size_t>(multiple) == 0;
            (isMultiple ? multiples : rest) += rise_dB[i];
            count += isMultiple ? 1 : 0;
        }
        const float risen = multiples / static_cast<float>(count);
        const float apart = risen - rest / static_cast<float>(static_cast<int>(rise_dB.size()) - count);
        if (apart > best && risen >= kMultiplesOwnRise &&
            static_cast<float>(multiple) * ringing_Hz_ <= kHighest_Hz) {
            best = apart;
            bestMultiple = multiple;
        }
    }
    return bestMultiple == 1 ? frequency_Hz : static_cast<float>(bestMultiple) * ringing_Hz_;
}

// Whether a pitch is the ringing note's, to a quarter tone.
bool FastNoteDetector::isRingingNote(float frequency_Hz) const
{
    return ringing_Hz_ > 0.0f && frequency_Hz > 0.0f &&
           std::abs(std::log2(frequency_Hz / ringing_Hz_)) < std::log2(kQuarterTone);
}

// A new note on one of the ringing note's harmonics shares its period, so the stretch as heard
// finds the ringing note; but the partials on the new note's harmonics rise from before the
// attack while those between them fade with the ringing note. The pitch of that new note, or 0.
float FastNoteDetector::noteOnRingingHarmonic() const
{
    const int count = static_cast<int>(ringingPartials_.size());
    if (ringingPartials_[1] <= 0.0f) {
        return 0.0f;
    }
    float after[kRingingPartials] = {};
    float strongest = 0.0f;
    for (int k = 1; k < count; ++k) {
        after[k] = period_.powerNear(static_cast<float>(k) * ringing_Hz_);
        strongest = std::max(strongest, after[k]);
    }
    const auto rise = [&](int k) {
        return after[k] / (ringingPartials_[static_cast<std::size_t>(k)] + kTinyEnergy);
    };
    // Its first two partials against every other partial of the ringing note up to there.
    const auto risenAt = [&](int m) {
        float least = rise(m);
        float others = 0.0f;
        for (int k = 1; k < count && k <= 2 * m + 1; ++k) {
            if (k % m == 0) {
                least = std::min(least, rise(k));
            } else {
                others = std::max(others, rise(k));
            }
        }
        return least >= kPartialRise * others;
    };
    for (int m = 2; m + 1 < count && static_cast<float>(m) * ringing_Hz_ <= kHighest_Hz; ++m) {
        if (after[m] < kNewNoteShare * kNewNoteShare * strongest || !risenAt(m)) {
            continue;
        }
        // A weak fundamental: the note's partials on a divisor's multiples rose too.
        for (int divisor = 2; divisor < m; ++divisor) {
            if (m % divisor == 0 && risenAt(divisor)) {
                return static_cast<float>(divisor) * ringing_Hz_;
            }
        }
        return static_cast<float>(m) * ringing_Hz_;
    }
    return 0.0f;
}

// A pluck while another note still sounds: just before the attack the input held a fair share of
// the level it has now.
bool FastNoteDetector::previousStillRings(float level) const
{
    if (ringing_Hz_ <= 0.0f) {
        return false;
    }
    const auto before = static_cast<std::uint64_t>(kRingCheck_s * sampleRate_Hz_);
    return onsetAt_ > before && levelBetween(onsetAt_ - before, onsetAt_) >= kRingingShare * level;
}

// The stretch through a comb that cancels every harmonic of the ringing note (its period,
// interpolated, scaled by how much the note keeps over a period), so the new note's period is
// what remains. Returns the RMS the comb leaves of the ringing note alone just before the attack,
// and keeps the share of the ringing note it subtracts.
float FastNoteDetector::withoutPreviousNote(std::uint64_t from, std::span<float> out)
{
    const std::size_t mask = history_.size() - 1;
    const float delay = sampleRate_Hz_ / ringing_Hz_;
    const auto whole = static_cast<std::uint64_t>(delay);
    const float share = delay - static_cast<float>(whole);
    const auto periodBefore = [&](std::uint64_t at) {
        const float later = history_[static_cast<std::size_t>(at - whole) & mask];
        const float earlier = history_[static_cast<std::size_t>(at - whole - 1) & mask];
        return later + share * (earlier - later);
    };
    // How much of itself the ringing note keeps from one period to the next, measured just
    // before the attack: a released or damped note dies within a few periods.
    const auto window = static_cast<std::uint64_t>(kRingCheck_s * sampleRate_Hz_);
    float both = 0.0f;
    float earlierEnergy = kTinyEnergy;
    float energy = 0.0f;
    for (std::uint64_t at = onsetAt_ - window; at < onsetAt_; ++at) {
        const float earlier = periodBefore(at);
        const float sample = history_[static_cast<std::size_t>(at) & mask];
        both += sample * earlier;
        earlierEnergy += earlier * earlier;
        energy += sample * sample;
    }
    const float kept = std::clamp(both / earlierEnergy, 0.0f, 1.0f);
    combKept_ = kept;
    const float residue = std::max(0.0f, energy - 2.0f * kept * both + kept * kept * earlierEnergy);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t at = from + i;
        out[i] = history_[static_cast<std::size_t>(at) & mask] - kept * periodBefore(at);
    }
    return std::sqrt(residue / static_cast<float>(window));
}

// The start of the block in [from, to) whose energy rises most above the blocks just before
// it: where the pick meets the string, to a millisecond or two.
std::uint64_t FastNoteDetector::attackIn(std::uint64_t from, std::uint64_t to) const
{
    const std::size_t mask = history_.size() - 1;
    const std::size_t block = std::max<std::size_t>(16, onset_.hop() / 4);
    float recent[kAttackContext] = {};
    std::uint64_t best = from + frame_.size() / 2;
    float bestRise = 0.0f;
    std::size_t index = 0;
    for (std::uint64_t start = from; start + block <= to; start += block, ++index) {
        float energy = 0.0f;
        for (std::size_t i = 0; i < block; ++i) {
            const float sample = history_[static_cast<std::size_t>(start + i) & mask];
            energy += sample * sample;
        }
        if (index >= kAttackContext) {
            float before = 0.0f;
            for (const float e : recent) {
                before += e;
            }
            const float rise = energy / (before / static_cast<float>(kAttackContext) + kTinyEnergy);
            if (rise > bestRise) {
                bestRise = rise;
                best = start;
            }
        }
        recent[index % kAttackContext] = energy;
    }
    return best;
}

// An onset in a note that still rings, without a rise in level, that finds the same note again
// is that note's own change of colour (its release, a second bump of its attack), not a pluck.
// So is a slow rise that brings back the pitch that rang before it, and the onset of a pluck
// that the last name already heard.
bool FastNoteDetector::isRepeat(int note) const
{
    return (note == lastNote_ && onsetAfterName_ && (!onsetRose_ || attackHeardWhenNamed_)) ||
           (onsetWide_ && isRingingNote(measured_Hz_));
}

// Once the stretch as heard has found the ringing note again it is ruled by that note: a pitch
// at or below it, or on one of its harmonics, is the ringing note (alone, or its period merged
// with the new note's), not the new one; nor is an octave below the measured pitch, whose odd
// partials the ringing note's can fill.
bool FastNoteDetector::ruledByRinging(float frequency_Hz) const
{
    if (frequency_Hz * kQuarterTone < measured_Hz_) {
        return true;
    }
    return frequency_Hz / ringing_Hz_ < kQuarterTone || onRingingHarmonic(frequency_Hz);
}

// Whether a pitch is the ringing note's or one of its harmonics, to a quarter tone.
bool FastNoteDetector::onRingingHarmonic(float frequency_Hz) const
{
    return ringing_Hz_ > 0.0f && nearWholeMultiple(frequency_Hz / ringing_Hz_);
}

// Whether a pitch is the ringing note's, one of its harmonics, or one whose harmonic it is.
bool FastNoteDetector::harmonicWithRinging(float frequency_Hz) const
{
    return onRingingHarmonic(frequency_Hz) ||
           (frequency_Hz > 0.0f && nearWholeMultiple(ringing_Hz_ / frequency_Hz));
}

// The power gain of the comb that took out the ringing note (withoutPreviousNote) at a frequency:
// |1 - k e^(-i 2 pi f / f_ringing)|^2 for the share k it subtracted.
float FastNoteDetector::combGain(float frequency_Hz) const
{
    const float turn = 2.0f * std::numbers::pi_v<float> * frequency_Hz / ringing_Hz_;
    return combGainAt(combKept_, std::cos(turn));
}

// The NSDF's first strong peak can be a multiple of the period when the string's even (or
// every third) harmonics stand out, or a half of it when the odd ones are weak. The partials
// that only the lower candidate has decide, each against its neighbours. After the comb that
// took out a ringing note, which also takes out the new note's partials that the old one
// shares, the octave down is never asked, and the twelfth only where the comb left the
// partials it is judged by.
float FastNoteDetector::withHarmonicChecks(float frequency_Hz, bool combed, bool twelfthAsked) const
{
    const float period = sampleRate_Hz_ / frequency_Hz;
    const auto power = [&](float base_Hz, int harmonic) {
        return powerOverNoise(base_Hz * static_cast<float>(harmonic));
    };
    // Noise lowers every NSDF value by its share, the candidates' too.
    const float subPeriodPeak = kSubPeriodPeak * noiseScale_;
    // The largest share of an odd partial against the even ones beside it.
    const auto oddAgainstEven = [&](float lower_Hz) {
        float share = 0.0f;
        for (const int odd : {3, 5}) {
            const float even = std::max(power(lower_Hz, odd - 1), power(lower_Hz, odd + 1));
            share = std::max(share, power(lower_Hz, odd) / (even + kTinyEnergy));
        }
        return share;
    };
    const float lower_Hz = 0.5f * frequency_Hz;
    if (!combed && lower_Hz >= kLowest_Hz && period_.nsdfAt(2.0f * period) >= subPeriodPeak &&
        oddAgainstEven(lower_Hz) >= kOddPartialsOfLower) {
        return lower_Hz;
    }
    if (2.0f * frequency_Hz <= kHighest_Hz && period_.nsdfAt(0.5f * period) >= subPeriodPeak &&
        oddAgainstEven(frequency_Hz) < kOddPartialsOfHigher) {
        return 2.0f * frequency_Hz;
    }
    if (twelfthAsked && 3.0f * frequency_Hz <= kHighest_Hz &&
        period_.nsdfAt(period / 3.0f) >= subPeriodPeak) {
        // After the comb, each partial as it was before the comb. The 4th and 5th must both be
        // judged (a string's 5th alone can lie low); of the 3rd and 6th, one is enough.
        const auto judged = [&](std::initializer_list<int> harmonics, bool all) {
            float largest = -1.0f;
            for (const int harmonic : harmonics) {
                const float gain = combed ? combGain(static_cast<float>(harmonic) * frequency_Hz) : 1.0f;
                if (gain >= kLeastCombGain) {
                    largest = std::max(largest, power(frequency_Hz, harmonic) / gain);
                } else if (all) {
                    return -1.0f;
                }
            }
            return largest;
        };
        const float other = judged({4, 5}, true);
        const float on = judged({3, 6}, false);
        if (other >= 0.0f && on >= 0.0f && other < kOtherPartialsOfHigherTwelfth * on) {
            return 3.0f * frequency_Hz;
        }
    }
    return frequency_Hz;
}

float FastNoteDetector::levelBetween(std::uint64_t from, std::uint64_t to) const
{
    const std::size_t mask = history_.size() - 1;
    float energy = 0.0f;
    for (std::uint64_t at = from; at < to; ++at) {
        const float sample = history_[static_cast<std::size_t>(at) & mask];
        energy += sample * sample;
    }
    return std::sqrt(energy / static_cast<float>(std::max<std::uint64_t>(1, to - from)));
}

} // namespace detection
