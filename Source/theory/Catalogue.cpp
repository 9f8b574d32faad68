/*
 * Holds the scales and triads as semitone patterns and works out what follows from them: degree
 * names, interval names and the smaller patterns found inside a scale. The two tables are built on
 * first use, and lookups by key or index go through them. subPatterns joins the parts: it tries
 * each triad and both pentatonics on each degree of a scale, keeps those that fit, and gives each
 * a key, a label and its tones.
 */
#include "theory/Catalogue.h"

#include "theory/Notes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace theory {

namespace {

constexpr std::array<std::string_view, 7> romanNumerals = {"I", "II", "III", "IV", "V", "VI", "VII"};

// Differs from intervalLabels only at 8 semitones: a chord tone there is a raised fifth, so the
// augmented triad {0, 4, 8} reads 1, 3, ♯5, while as a plain interval 8 is ♭6.
constexpr std::array<std::string_view, 12> chordToneLabels = {
    "1", "\u266D2", "2", "\u266D3", "3", "4", "\u266D5", "5", "\u266F5", "6", "\u266D7", "7"};

constexpr std::string_view sharpSign = "\u266F";
constexpr std::array<std::string_view, 12> intervalLabels = {
    "1", "\u266D2", "2", "\u266D3", "3", "4", "\u266D5", "5", "\u266D6", "6", "\u266D7", "7"};

// The chromatic scale stays first because scaleAt falls back to entry 0. Intervals must ascend
// from 0, since degreeLabel takes a tone's place in the list as its degree.
std::vector<PatternDef> makeScales()
{
    return {
        {"chromatic", "Chromatic", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"natural-minor", "Natural minor (Aeolian)", "", {0, 2, 3, 5, 7, 8, 10}},
        {"melodic-minor", "Melodic minor (ascending)", "", {0, 2, 3, 5, 7, 9, 11}},
        {"harmonic-minor", "Harmonic minor", "", {0, 2, 3, 5, 7, 8, 11}},
        {"major", "Major (Ionian)", "", {0, 2, 4, 5, 7, 9, 11}},
        {"dorian", "Dorian", "", {0, 2, 3, 5, 7, 9, 10}},
        {"phrygian", "Phrygian", "", {0, 1, 3, 5, 7, 8, 10}},
        {"lydian", "Lydian", "", {0, 2, 4, 6, 7, 9, 11}},
        {"mixolydian", "Mixolydian", "", {0, 2, 4, 5, 7, 9, 10}},
        {"locrian", "Locrian", "", {0, 1, 3, 5, 6, 8, 10}},
        {"phrygian-dominant", "Phrygian dominant", "", {0, 1, 4, 5, 7, 8, 10}},
        {"minor-pentatonic", "Minor pentatonic", "", {0, 3, 5, 7, 10}},
        {"major-pentatonic", "Major pentatonic", "", {0, 2, 4, 7, 9}},
    };
}

std::vector<PatternDef> makeChords()
{
    return {
        {"major", "Major", "", {0, 4, 7}},
        {"minor", "Minor", "m", {0, 3, 7}},
        {"augmented", "Augmented", "+", {0, 4, 8}},
        {"diminished", "Diminished", "\u00B0", {0, 3, 6}},
    };
}

int findIn(const std::vector<PatternDef>& catalogue, std::string_view key)
{
    const auto it = std::find_if(catalogue.begin(), catalogue.end(),
                                 [key](const PatternDef& entry) { return entry.key == key; });
    return it == catalogue.end() ? -1 : static_cast<int>(it - catalogue.begin());
}

bool holdsInterval(const PatternDef& pattern, int interval)
{
    return std::find(pattern.intervals.begin(), pattern.intervals.end(), interval) != pattern.intervals.end();
}

// Moves a pattern onto a degree and wraps it into one octave, keeping the pattern's own order:
// minor {0, 3, 7} on degree 9 gives {9, 0, 4}.
std::vector<int> placedIntervals(const PatternDef& pattern, int degreeInterval)
{
    std::vector<int> placed;
    placed.reserve(pattern.intervals.size());
    for (int x : pattern.intervals) {
        placed.push_back(pitchClass(degreeInterval + x));
    }
    return placed;
}

// The cast matters because std::tolower is undefined for negative values other than EOF, which a
// plain char may hold.
std::string lowerFirst(std::string text)
{
    if (!text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

// Indexes past the seventh stay at VII; the chromatic scale, with twelve tones, reaches them.
std::string romanNumeral(std::size_t index)
{
    return std::string(romanNumerals[std::min<std::size_t>(index, romanNumerals.size() - 1)]);
}

const PatternDef& entryOrFirst(const std::vector<PatternDef>& catalogue, int index)
{
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < catalogue.size();
    return catalogue[inside ? static_cast<std::size_t>(index) : 0];
}

} // namespace

// The table is built once, on the first call, and lives until the program ends, so references to
// its entries stay valid.
const std::vector<PatternDef>& scaleCatalogue()
{
    static const std::vector<PatternDef> scales = makeScales();
    return scales;
}

const std::vector<PatternDef>& chordCatalogue()
{
    static const std::vector<PatternDef> chords = makeChords();
    return chords;
}

const PatternDef& scaleAt(int index)
{
    return entryOrFirst(scaleCatalogue(), index);
}

const PatternDef& chordAt(int index)
{
    return entryOrFirst(chordCatalogue(), index);
}

int findScale(std::string_view key)
{
    return findIn(scaleCatalogue(), key);
}

int findChord(std::string_view key)
{
    return findIn(chordCatalogue(), key);
}

// Minor on degree 2 of the major scale gives {2, 5, 9}, all scale tones, so it fits; major there
// gives {2, 6, 9} and fails on 6.
bool fitsInside(const PatternDef& pattern, int degreeInterval, const PatternDef& other)
{
    const std::vector<int> placed = placedIntervals(other, degreeInterval);
    return std::all_of(placed.begin(), placed.end(), [&](int x) { return holdsInterval(pattern, x); });
}

std::string degreeLabel(int interval, bool isChord, const PatternDef& pattern)
{
    const int i = pitchClass(interval);
    if (isChord) {
        return std::string(chordToneLabels[static_cast<std::size_t>(i)]);
    }
    const auto& intervals = pattern.intervals;
    const auto found = std::find(intervals.begin(), intervals.end(), i);
    if (found != intervals.end()) {
        return romanNumeral(static_cast<std::size_t>(found - intervals.begin()));
    }
    // Not a tone of the pattern: the nearest tone below, raised.
    const auto below = std::count_if(intervals.begin(), intervals.end(), [i](int x) { return x <= i; });
    // As the interval is not a tone itself, the count of tones up to it, less one, is the index of
    // the nearest tone below. For 6 in the major scale, 0, 2, 4 and 5 are counted, so index 3
    // gives IV♯. The max keeps the index from going negative when no tone lies below.
    return romanNumeral(static_cast<std::size_t>(std::max<std::ptrdiff_t>(below, 1) - 1)) +
           std::string(sharpSign);
}

std::string intervalLabel(int interval)
{
    return std::string(intervalLabels[static_cast<std::size_t>(pitchClass(interval))]);
}

std::string subPatternLabelHead(const PatternDef& scale, int root, int degreeInterval, Spelling spelling)
{
    return degreeLabel(degreeInterval, false, scale) + " \u00B7 " +
           pitchClassName(root + degreeInterval, spelling);
}

std::vector<SubPattern> subPatterns(const PatternDef& scale, int root, Spelling spelling)
{
    std::vector<SubPattern> result;
    for (int d : scale.intervals) {
        for (const PatternDef& chord : chordCatalogue()) {
            if (fitsInside(scale, d, chord)) {
                // The key holds the degree and the chord but not the root, so it still names the
                // same preset after the root changes. For C major, the minor triad on 9 has the
                // key "chord:9:minor" and the label "VI · A" followed by "m (Minor)".
                result.push_back({"chord:" + std::to_string(d) + ":" + chord.key,
                                  subPatternLabelHead(scale, root, d, spelling) + chord.symbol + " (" +
                                      chord.displayName + ")",
                                  SubPattern::Triad, placedIntervals(chord, d)});
            }
        }
    }
    // Both keys must stay in makeScales: findScale's -1 would become a huge index here. In the
    // major scale the minor pentatonic fits on 2, 4 and 9, the major one on 0, 5 and 7.
    for (std::string_view pentatonicKey : {"minor-pentatonic", "major-pentatonic"}) {
        const PatternDef& pentatonic = scaleCatalogue()[static_cast<std::size_t>(findScale(pentatonicKey))];
        for (int d : scale.intervals) {
            if (fitsInside(scale, d, pentatonic)) {
                result.push_back(
                    {"pent:" + std::to_string(d) + ":" + pentatonic.key,
                     subPatternLabelHead(scale, root, d, spelling) + " " + lowerFirst(pentatonic.displayName),
                     SubPattern::Pentatonic, placedIntervals(pentatonic, d)});
            }
        }
    }
    return result;
}

} // namespace theory
