#pragma once

#include <cmath>
#include <string_view>
#include <variant>

namespace detection {

// Every value the fast detector is tuned by, with its unit in its name and why it is what it is.
// A ratio says whether it compares powers or amplitudes (RMS levels, magnitudes); a share is a
// fraction of the same kind of quantity. Read from the [FastDetection] section of detection.ini.
struct FastDetectionTuning {
    // Notes named: E2 to E6.
    int lowestNote = 40;
    int highestNote = 88;
    // Pitches are searched this far beyond them (77 and 1450 Hz), for a string out of tune.
    float searchBelowLowest_semitones = 1.17487884f;
    float searchAboveHighest_semitones = 1.64572895f;

    // The pick's noise comes before the string settles into its period.
    float attackSkip_s = 0.004f;
    // The partials change their balance for some 20 ms after that, which can mislead the NSDF.
    float settle_s = 0.024f;
    // Six periods of the pitch first heard hold three of the octave below, enough for the checks.
    float settledPeriods = 6.0f;
    // A settled stretch below this share of the first stretch's level dies fast (a muted string).
    float dyingShare_amplitude = 0.4f;
    // A note is faint when the noise floor reaches this share of its first stretch's level.
    float faintShare_amplitude = 0.7f;
    // Three periods of the low E and a bit: over more, a low string's drifting pitch blurs it.
    float clearStretch_s = 0.045f;
    // Noise above this share of a note's level (-26 dB) lets its stretch grow to the longest.
    float noisyShare_amplitude = 0.05f;
    // Some eight periods of the low E, over which noise averages out.
    float longestStretch_s = 0.1f;

    // A look under a named note for a pluck that made no onset starts this long after its attack.
    float lookAfter_s = 0.15f;
    // It searches for the attack from this long ago to lookTail_s ago, over at least leastLookSpan_s.
    float lookBack_s = 0.15f;
    float lookTail_s = 0.05f;
    float leastLookSpan_s = 0.02f;
    // A look is judged at most this often, however often the detector is updated: it names only
    // what two looks in a row found, and at every audio block two would be the same sound twice.
    float lookEvery_s = 0.04f;
    // Updates that bring at most this many samples (the audio callback's blocks) name a pluck
    // only once two in a row agree, as a stretch that barely holds enough periods can be a
    // semitone or an octave off; longer ones (a 50 ms tick's) judge from one.
    int confirmedUpdate_samples = 1024;
    // An update whose first and settled stretches find the same note, both at this NSDF clarity
    // or more, names it without waiting for the next: the two overlap, and at a lower clarity
    // they often share the same octave slip, which only more of the stretch shows.
    float agreedClarity = 0.95f;
    // The input rises at its newest samples (over this long) by this much over the newest stretch.
    float newestRise_s = 0.01f;
    float newestRise_amplitude = 1.5f;
    // A pluck not clear by then is left unnamed.
    float giveUp_s = 0.35f;
    // More audio waiting than this means the main loop stalled: start over on fresh samples.
    float overrun_s = 0.5f;

    // The NSDF clarity a stretch needs to be named, without noise.
    float minimumClarity = 0.8f;
    // Noise lowers the clarity asked for by its power share of the level, up to this much.
    float largestNoiseShare_power = 0.5f;
    // The level just before an attack, over ringCheck_s, shows the last note still rings when it
    // holds this share of the new level.
    float ringCheck_s = 0.01f;
    float ringingShare_amplitude = 0.1f;
    // Without the last note, at least this share of the level must remain to name the new one.
    float newNoteShare_amplitude = 0.2f;
    // After the ringing note was found again, the comb's output holds a new note only when this
    // much louder (6 dB) than the comb's residue of the ringing note alone.
    float residueRise_amplitude = 2.0f;
    // A comb's output this much louder (18 dB) than that residue holds a new pluck.
    float pluckOverResidue_amplitude = 8.0f;
    // The same string plucked again breaks the ringing note's waveform; a change in its colour
    // does not. A window (about a period of the low E) is compared with the input whole periods
    // back, at least restartLeastLag_s, so that a window wholly after the attack meets one wholly
    // before it.
    float restartWindow_s = 0.01f;
    float restartLeastLag_s = 0.012f;
    // Windows are searched from this long before the attack found to this long after it, this far
    // apart: an attack without a rise in level is found up to some 20 ms late.
    float restartSearchBefore_s = 0.025f;
    float restartSearchAfter_s = 0.01f;
    float restartSearchStep_s = 0.001f;
    // The ringing note's own match to itself, from this long before the attack to this long.
    float restartBaselineFrom_s = 0.07f;
    float restartBaselineTo_s = 0.035f;
    // A break: the worst window matches at most this well (normalised correlation) ...
    float restartMostMatch = 0.7f;
    // ... and misses (1 - the match) this many times more than the ringing note did, so a note
    // that is barely periodic (near the noise, a muted string's end) shows none.
    float restartMissOverBaseline = 30.0f;
    // A re-pluck restores what the decay took: the first restartLevel_s after the attack are at
    // least as loud as the baseline's span (0.6 let a release under a room's reverb through,
    // which breaks the waveform too but fades).
    float restartLevel_s = 0.025f;
    float restartLeastLevel_amplitude = 1.0f;
    // A new note on a ringing harmonic raises that harmonic's partials this much (6 dB) more.
    float partialRise_power = 4.0f;
    // A new note on every 2nd (3rd, 4th) ringing partial raises those 12 dB over the rest ...
    float multiplesRise_dB = 12.0f;
    // ... and 6 dB themselves, as a pluck's partials do.
    float multiplesOwnRise_dB = 6.0f;
    // Two pitches within this ratio are the same note (a quarter tone).
    float sameNote_ratio = 1.0293022f;
    // A half or third of the period (or twice it) whose NSDF reaches this is a candidate.
    float subPeriodPeak = 0.5f;
    // Octave and twelfth checks run again from the corrected pitch, finding two octaves up too.
    int harmonicCheckSteps = 2;
    // Odd partials 20 dB below both even neighbours: the higher octave.
    float oddPartialsOfHigher_power = 0.01f;
    // Odd partials within 8 dB of an even neighbour: the lower octave.
    float oddPartialsOfLower_power = 0.16f;
    // 4th and 5th partials 13 dB below the 3rd and 6th: the twelfth above.
    float otherPartialsOfHigherTwelfth_power = 0.05f;
    // A partial the comb passes with less gain than this cannot be judged.
    float leastCombGain_power = 0.25f;
    // A bin the comb weakened is raised back by at most this (3 dB).
    float mostRestored_power = 2.0f;
    // A pitch in noise shows partialsStandingOut of its first partialsChecked above the noise.
    int partialsChecked = 4;
    int partialsStandingOut = 3;
    // After the comb, the first partials it passes among this many are judged instead.
    int partialsSearched = 8;
    // Partials are looked for below this share of the sample rate, short of the Nyquist frequency.
    float highestPartial_ofRate = 0.45f;
    // Two of the first four partials risen tell a soft pluck from a change in what already rang.
    int partialsRisen = 2;
    // A partial stands out above the noise's mean power in its bins by this much (6 dB).
    float partialOverNoise_power = 4.0f;
    // The largest of the few bins searched holds about twice the noise's mean power.
    float noiseInPartial_power = 2.0f;
    // Twice the steady noise is taken off each bin before the NSDF: few noise bins hold more.
    float noiseTakenOff_power = 2.0f;
    // Half the stretch's power from the pitch up must be left after that (noise keeps a seventh).
    float leastAboveNoise_power = 0.5f;

    // The onset's spectrum: partials from the low E to where the pick noise ends.
    float onsetLowestBin_Hz = 70.0f;
    float onsetHighestBin_Hz = 6000.0f;
    // Frames of about 23 ms, whatever the rate.
    float onsetFrame_s = 0.0232f;
    // Digital silence is compressed against this magnitude instead of nothing (about -120 dBFS).
    float onsetAbsoluteFloor_amplitude = 1e-6f;
    // Magnitudes are compressed against the noise floor itself: its steady noise is off already.
    float onsetFloorMultiple_amplitude = 1.0f;
    // The floor follows a louder input this fast; a quieter one at once.
    float onsetFloorRise_dB_per_s = 6.0f;
    // What lies this far (-50 dB) below the loudest recent frame counts as silence.
    float onsetBelowPeak_amplitude = 0.00316f;
    float onsetPeakFall_dB_per_s = 10.0f;
    // The peak pickers' running median covers this much of the recent past.
    float onsetMedianSpan_s = 0.25f;
    // Each bin's steady noise, this many times over, is taken off before the flux.
    float onsetBinNoiseMultiple_amplitude = 2.0f;
    float onsetSmoothing_s = 0.05f;
    // One pluck's attack can raise several peaks; the next pluck is never this close. A peak this
    // soon after an onset that did not rise (a release) is judged by its own rise: a re-pluck's.
    float onsetRefractory_s = 0.15f;
    // A new pluck makes its frame louder than the quietest just before it by this much (6 dB).
    float onsetLevelRise_amplitude = 2.0f;
    // A flux peak marks an onset above this multiple of the running median plus the offset.
    float onsetMedianFactor = 1.5f;
    float onsetThresholdOffset = 0.05f;
    // The NSDF's first peak within this share of its highest is the period (McLeod's k).
    float periodPeakShare = 0.9f;

    // The pitch range searched.
    float lowestSearched_Hz() const
    {
        return frequencyOf(static_cast<double>(lowestNote) - searchBelowLowest_semitones);
    }
    float highestSearched_Hz() const
    {
        return frequencyOf(static_cast<double>(highestNote) + searchAboveHighest_semitones);
    }

    bool operator==(const FastDetectionTuning&) const = default;

private:
    static float frequencyOf(double note)
    {
        return static_cast<float>(440.0 * std::exp2((note - 69.0) / 12.0));
    }
};

// One tuning value as detection.ini names it, with the range it is accepted in.
struct FastDetectionKey {
    std::string_view name;
    std::variant<float FastDetectionTuning::*, int FastDetectionTuning::*> field;
    double lowest;
    double highest;
};

// Every field of FastDetectionTuning, as the reader and the shipped detection.ini list it. The
// ranges keep the detector's buffers, sized from them at construction, large enough.
inline constexpr FastDetectionKey kFastDetectionKeys[] = {
    {"LowestNote", &FastDetectionTuning::lowestNote, 36, 52},
    {"HighestNote", &FastDetectionTuning::highestNote, 76, 96},
    {"SearchBelowLowest_semitones", &FastDetectionTuning::searchBelowLowest_semitones, 0, 3},
    {"SearchAboveHighest_semitones", &FastDetectionTuning::searchAboveHighest_semitones, 0, 3},
    {"AttackSkip_s", &FastDetectionTuning::attackSkip_s, 0, 0.02},
    {"Settle_s", &FastDetectionTuning::settle_s, 0, 0.1},
    {"SettledPeriods", &FastDetectionTuning::settledPeriods, 2, 20},
    {"DyingShare_amplitude", &FastDetectionTuning::dyingShare_amplitude, 0, 1},
    {"FaintShare_amplitude", &FastDetectionTuning::faintShare_amplitude, 0, 10},
    {"ClearStretch_s", &FastDetectionTuning::clearStretch_s, 0.04, 0.06},
    {"NoisyShare_amplitude", &FastDetectionTuning::noisyShare_amplitude, 0, 10},
    {"LongestStretch_s", &FastDetectionTuning::longestStretch_s, 0.06, 0.2},
    {"LookAfter_s", &FastDetectionTuning::lookAfter_s, 0, 0.3},
    {"LookBack_s", &FastDetectionTuning::lookBack_s, 0.01, 0.3},
    {"LookTail_s", &FastDetectionTuning::lookTail_s, 0, 0.2},
    {"LeastLookSpan_s", &FastDetectionTuning::leastLookSpan_s, 0, 0.2},
    {"LookEvery_s", &FastDetectionTuning::lookEvery_s, 0, 0.2},
    {"ConfirmedUpdate_samples", &FastDetectionTuning::confirmedUpdate_samples, 0, 65536},
    {"AgreedClarity", &FastDetectionTuning::agreedClarity, 0, 1.01},
    {"NewestRise_s", &FastDetectionTuning::newestRise_s, 0.001, 0.05},
    {"NewestRise_amplitude", &FastDetectionTuning::newestRise_amplitude, 1, 100},
    {"GiveUp_s", &FastDetectionTuning::giveUp_s, 0.05, 0.5},
    {"Overrun_s", &FastDetectionTuning::overrun_s, 0.1, 0.5},
    {"MinimumClarity", &FastDetectionTuning::minimumClarity, 0, 1},
    {"LargestNoiseShare_power", &FastDetectionTuning::largestNoiseShare_power, 0, 1},
    {"RingCheck_s", &FastDetectionTuning::ringCheck_s, 0.001, 0.05},
    {"RingingShare_amplitude", &FastDetectionTuning::ringingShare_amplitude, 0, 10},
    {"NewNoteShare_amplitude", &FastDetectionTuning::newNoteShare_amplitude, 0, 1},
    {"ResidueRise_amplitude", &FastDetectionTuning::residueRise_amplitude, 0, 100},
    {"PluckOverResidue_amplitude", &FastDetectionTuning::pluckOverResidue_amplitude, 0, 1000},
    {"RestartWindow_s", &FastDetectionTuning::restartWindow_s, 0.002, 0.05},
    {"RestartLeastLag_s", &FastDetectionTuning::restartLeastLag_s, 0.001, 0.05},
    {"RestartSearchBefore_s", &FastDetectionTuning::restartSearchBefore_s, 0, 0.05},
    {"RestartSearchAfter_s", &FastDetectionTuning::restartSearchAfter_s, 0, 0.05},
    {"RestartSearchStep_s", &FastDetectionTuning::restartSearchStep_s, 0.0002, 0.01},
    {"RestartBaselineFrom_s", &FastDetectionTuning::restartBaselineFrom_s, 0.01, 0.2},
    {"RestartBaselineTo_s", &FastDetectionTuning::restartBaselineTo_s, 0, 0.2},
    {"RestartMostMatch", &FastDetectionTuning::restartMostMatch, -1, 1},
    {"RestartMissOverBaseline", &FastDetectionTuning::restartMissOverBaseline, 0, 1000},
    {"RestartLevel_s", &FastDetectionTuning::restartLevel_s, 0.002, 0.05},
    {"RestartLeastLevel_amplitude", &FastDetectionTuning::restartLeastLevel_amplitude, 0, 10},
    {"PartialRise_power", &FastDetectionTuning::partialRise_power, 0, 1000},
    {"MultiplesRise_dB", &FastDetectionTuning::multiplesRise_dB, 0, 60},
    {"MultiplesOwnRise_dB", &FastDetectionTuning::multiplesOwnRise_dB, 0, 60},
    {"SameNote_ratio", &FastDetectionTuning::sameNote_ratio, 1.001, 1.06},
    {"SubPeriodPeak", &FastDetectionTuning::subPeriodPeak, 0, 1},
    {"HarmonicCheckSteps", &FastDetectionTuning::harmonicCheckSteps, 0, 4},
    {"OddPartialsOfHigher_power", &FastDetectionTuning::oddPartialsOfHigher_power, 0, 1},
    {"OddPartialsOfLower_power", &FastDetectionTuning::oddPartialsOfLower_power, 0, 10},
    {"OtherPartialsOfHigherTwelfth_power", &FastDetectionTuning::otherPartialsOfHigherTwelfth_power, 0, 1},
    {"LeastCombGain_power", &FastDetectionTuning::leastCombGain_power, 0, 4},
    {"MostRestored_power", &FastDetectionTuning::mostRestored_power, 1, 100},
    {"PartialsChecked", &FastDetectionTuning::partialsChecked, 1, 8},
    {"PartialsStandingOut", &FastDetectionTuning::partialsStandingOut, 1, 8},
    {"PartialsSearched", &FastDetectionTuning::partialsSearched, 1, 16},
    {"HighestPartial_ofRate", &FastDetectionTuning::highestPartial_ofRate, 0.1, 0.5},
    {"PartialsRisen", &FastDetectionTuning::partialsRisen, 1, 8},
    {"PartialOverNoise_power", &FastDetectionTuning::partialOverNoise_power, 0, 1000},
    {"NoiseInPartial_power", &FastDetectionTuning::noiseInPartial_power, 0, 100},
    {"NoiseTakenOff_power", &FastDetectionTuning::noiseTakenOff_power, 0, 100},
    {"LeastAboveNoise_power", &FastDetectionTuning::leastAboveNoise_power, 0, 1},
    {"OnsetLowestBin_Hz", &FastDetectionTuning::onsetLowestBin_Hz, 0, 200},
    {"OnsetHighestBin_Hz", &FastDetectionTuning::onsetHighestBin_Hz, 1000, 20000},
    {"OnsetFrame_s", &FastDetectionTuning::onsetFrame_s, 0.005, 0.1},
    {"OnsetAbsoluteFloor_amplitude", &FastDetectionTuning::onsetAbsoluteFloor_amplitude, 1e-12, 1},
    {"OnsetFloorMultiple_amplitude", &FastDetectionTuning::onsetFloorMultiple_amplitude, 0, 100},
    {"OnsetFloorRise_dB_per_s", &FastDetectionTuning::onsetFloorRise_dB_per_s, 0, 100},
    {"OnsetBelowPeak_amplitude", &FastDetectionTuning::onsetBelowPeak_amplitude, 0, 1},
    {"OnsetPeakFall_dB_per_s", &FastDetectionTuning::onsetPeakFall_dB_per_s, 0, 100},
    {"OnsetMedianSpan_s", &FastDetectionTuning::onsetMedianSpan_s, 0.05, 2},
    {"OnsetBinNoiseMultiple_amplitude", &FastDetectionTuning::onsetBinNoiseMultiple_amplitude, 0, 10},
    {"OnsetSmoothing_s", &FastDetectionTuning::onsetSmoothing_s, 0.001, 1},
    {"OnsetRefractory_s", &FastDetectionTuning::onsetRefractory_s, 0, 1},
    {"OnsetLevelRise_amplitude", &FastDetectionTuning::onsetLevelRise_amplitude, 1, 100},
    {"OnsetMedianFactor", &FastDetectionTuning::onsetMedianFactor, 0, 100},
    {"OnsetThresholdOffset", &FastDetectionTuning::onsetThresholdOffset, 0, 100},
    {"PeriodPeakShare", &FastDetectionTuning::periodPeakShare, 0.1, 1},
};

} // namespace detection
