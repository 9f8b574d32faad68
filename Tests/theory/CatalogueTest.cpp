/*
 * Checks the tables of scales and chords, the lookups by key, and the labels and sub-patterns
 * worked out from them. Patterns are lists of semitone intervals counted from a root, and roots
 * are pitch classes with C as 0. The lookups return an index into a table, which the helpers below
 * turn into the pattern that the tests pass on. The sub-pattern tests also pin the order of the
 * list and the form of its keys, which NoteSelection takes as preset names.
 */
#include "theory/Catalogue.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace theory;

namespace {

// A key that is not found gives -1, which the cast turns into the largest size_t, so at() throws
// instead of handing a test the wrong pattern.
const PatternDef& scale(const char* key)
{
    return scaleCatalogue().at(static_cast<std::size_t>(findScale(key)));
}

const PatternDef& chord(const char* key)
{
    return chordCatalogue().at(static_cast<std::size_t>(findChord(key)));
}

// Reduces the list to its keys, so that one comparison covers content and order and a failure
// prints readable names.
std::vector<std::string> keysOf(const std::vector<SubPattern>& list)
{
    std::vector<std::string> keys;
    for (const auto& sp : list) {
        keys.push_back(sp.key);
    }
    return keys;
}

} // namespace

TEST(Catalogue, ScalesAreInTheirStoredOrderWithAscendingIntervalsFromZero)
{
    const char* keys[] = {"chromatic",       "natural-minor", "melodic-minor",     "harmonic-minor",
                          "major",           "dorian",        "phrygian",          "lydian",
                          "mixolydian",      "locrian",       "phrygian-dominant", "minor-pentatonic",
                          "major-pentatonic"};
    // Has to stop the test on a mismatch, because the loop indexes the catalogue by the length of
    // keys.
    ASSERT_EQ(scaleCatalogue().size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const PatternDef& p = scaleCatalogue()[i];
        EXPECT_EQ(p.key, keys[i]);
        EXPECT_EQ(findScale(keys[i]), static_cast<int>(i));
        EXPECT_TRUE(p.symbol.empty()) << p.key;
        // front() and back() below need at least one interval, so an empty pattern ends the test
        // here.
        ASSERT_FALSE(p.intervals.empty());
        EXPECT_EQ(p.intervals.front(), 0) << p.key;
        EXPECT_TRUE(std::is_sorted(p.intervals.begin(), p.intervals.end())) << p.key;
        EXPECT_LE(p.intervals.back(), 11) << p.key;
    }
    EXPECT_EQ(scaleCatalogue()[1].displayName, "Natural minor (Aeolian)");
    EXPECT_EQ(scaleCatalogue()[7].intervals, (std::vector<int>{0, 2, 4, 6, 7, 9, 11}));
    EXPECT_EQ(scaleCatalogue()[10].intervals, (std::vector<int>{0, 1, 4, 5, 7, 8, 10}));
}

TEST(Catalogue, ChordsCarryTheirSymbols)
{
    const struct {
        const char* key;
        const char* displayName;
        const char* symbol;
        std::vector<int> intervals;
    } expected[] = {
        {"major", "Major", "", {0, 4, 7}},
        {"minor", "Minor", "m", {0, 3, 7}},
        {"augmented", "Augmented", "+", {0, 4, 8}},
        {"diminished", "Diminished", "\xC2\xB0", {0, 3, 6}},
    };
    ASSERT_EQ(chordCatalogue().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const PatternDef& p = chordCatalogue()[i];
        EXPECT_EQ(p.key, expected[i].key);
        EXPECT_EQ(p.displayName, expected[i].displayName);
        EXPECT_EQ(p.symbol, expected[i].symbol);
        EXPECT_EQ(p.intervals, expected[i].intervals);
        EXPECT_EQ(findChord(expected[i].key), static_cast<int>(i));
    }
}

TEST(Catalogue, FindingAnUnknownOrMiscasedKeyGivesMinusOne)
{
    // Lookup is case-sensitive, and the two tables have separate keys: "minor" is a chord but no
    // scale, "chromatic" a scale but no chord, and "major" is in both at different indices.
    EXPECT_EQ(findScale("Major"), -1);
    EXPECT_EQ(findScale(""), -1);
    EXPECT_EQ(findScale("minor"), -1);
    EXPECT_EQ(findChord("chromatic"), -1);
    EXPECT_EQ(findScale("major"), 4);
    EXPECT_EQ(findChord("major"), 0);
}

TEST(Catalogue, FitsInsideWrapsAroundTheOctave)
{
    // The second argument is the offset of the inner pattern's root, and sums past 11 wrap. Minor
    // at 9 gives 9, 12 and 16, that is 9, 0 and 4, all in the major scale; major at 2 gives 2, 6
    // and 9, and 6 is missing.
    EXPECT_TRUE(fitsInside(scale("major"), 0, chord("major")));
    EXPECT_TRUE(fitsInside(scale("major"), 9, chord("minor")));
    EXPECT_TRUE(fitsInside(scale("major"), 11, chord("diminished")));
    EXPECT_FALSE(fitsInside(scale("major"), 2, chord("major")));
    EXPECT_FALSE(fitsInside(scale("major"), 0, chord("augmented")));
    EXPECT_TRUE(fitsInside(scale("natural-minor"), 3, scale("major-pentatonic")));
}

TEST(Catalogue, DegreeLabels)
{
    // Chord labels name the interval itself. Scale labels count the pattern's notes up to the
    // interval and add a sharp when it falls between two of them: in major, 6 lies past 0, 2, 4
    // and 5, hence IV with a sharp. The sharp and flat literals are split because a hex escape
    // would swallow the digit after it.
    const struct {
        int interval;
        bool isChord;
        const char* pattern;
        const char* label;
    } cases[] = {
        {4, true, "chromatic", "3"},
        {8, true, "major",
         "\xE2\x99\xAF"
         "5"},
        {1, true, "major",
         "\xE2\x99\xAD"
         "2"},
        {10, true, "minor-pentatonic",
         "\xE2\x99\xAD"
         "7"},
        {0, false, "major", "I"},
        {5, false, "major", "IV"},
        {6, false, "major", "IV\xE2\x99\xAF"},
        {10, false, "major", "VI\xE2\x99\xAF"},
        {1, false, "major", "I\xE2\x99\xAF"},
        {11, false, "major", "VII"},
        {7, false, "major-pentatonic", "IV"},
        {11, false, "major-pentatonic", "V\xE2\x99\xAF"},
        {5, false, "chromatic", "VI"},
        {13, false, "major", "I\xE2\x99\xAF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(degreeLabel(c.interval, c.isChord, scale(c.pattern)), c.label)
            << c.interval << " " << c.isChord << " " << c.pattern;
    }
    // Interval 6 is the seventh note of the chromatic scale; the numerals stop at VII, so the
    // higher ones share it.
    for (int i = 6; i <= 11; ++i) {
        EXPECT_EQ(degreeLabel(i, false, scale("chromatic")), "VII") << i;
    }
}

TEST(Catalogue, SubPatternLabelHeadNamesDegreeAndNote)
{
    // The note is root plus interval, reduced to an octave: 9 + 3 = 12 gives C, and 3 is the third
    // note of natural minor.
    EXPECT_EQ(subPatternLabelHead(scale("natural-minor"), 9, 3), "III \xC2\xB7 C");
    EXPECT_EQ(subPatternLabelHead(scale("major"), 11, 1), "I\xE2\x99\xAF \xC2\xB7 C");
    EXPECT_EQ(subPatternLabelHead(scale("major"), 0, 10), "VI\xE2\x99\xAF \xC2\xB7 A\xE2\x99\xAF");
}

TEST(Catalogue, SubPatternsOfCMajor)
{
    // Triads come first, by ascending root offset; then all minor pentatonics, then all major
    // ones. The number in a key is the offset from the scale's root, not a pitch class.
    const auto list = subPatterns(scale("major"), 0);
    const std::vector<std::string> expectedKeys = {
        "chord:0:major",           "chord:2:minor",           "chord:4:minor",
        "chord:5:major",           "chord:7:major",           "chord:9:minor",
        "chord:11:diminished",     "pent:2:minor-pentatonic", "pent:4:minor-pentatonic",
        "pent:9:minor-pentatonic", "pent:0:major-pentatonic", "pent:5:major-pentatonic",
        "pent:7:major-pentatonic",
    };
    EXPECT_EQ(keysOf(list), expectedKeys);
    // The checks below index the list, so a wrong length must end the test.
    ASSERT_EQ(list.size(), expectedKeys.size());
    EXPECT_EQ(list[0].label, "I \xC2\xB7 C (Major)");
    EXPECT_EQ(list[1].label, "II \xC2\xB7 Dm (Minor)");
    EXPECT_EQ(list[6].label, "VII \xC2\xB7 B\xC2\xB0 (Diminished)");
    // Intervals keep the order of the sub-pattern from its own root and are not sorted after
    // wrapping: 11, 14 and 17 become 11, 2 and 5.
    EXPECT_EQ(list[6].intervals, (std::vector<int>{11, 2, 5}));
    EXPECT_EQ(list[6].kind, SubPattern::Triad);
    EXPECT_EQ(list[7].label, "II \xC2\xB7 D minor pentatonic");
    EXPECT_EQ(list[7].intervals, (std::vector<int>{2, 5, 7, 9, 0}));
    EXPECT_EQ(list[7].kind, SubPattern::Pentatonic);
}

TEST(Catalogue, SubPatternsOfANaturalMinor)
{
    const auto list = subPatterns(scale("natural-minor"), 9);
    // A missing key is recorded as a failure and yields an empty SubPattern, so the remaining
    // lookups still run.
    auto find = [&](const std::string& key) {
        for (const auto& sp : list) {
            if (sp.key == key) {
                return sp;
            }
        }
        ADD_FAILURE() << "missing " << key;
        return SubPattern{};
    };
    EXPECT_EQ(find("chord:0:minor").label, "I \xC2\xB7 Am (Minor)");
    EXPECT_EQ(find("chord:2:diminished").label, "II \xC2\xB7 B\xC2\xB0 (Diminished)");
    EXPECT_EQ(find("pent:0:minor-pentatonic").label, "I \xC2\xB7 A minor pentatonic");
    EXPECT_EQ(find("pent:3:major-pentatonic").label, "III \xC2\xB7 C major pentatonic");
    EXPECT_EQ(find("pent:3:major-pentatonic").intervals, (std::vector<int>{3, 5, 7, 10, 0}));
}

TEST(Catalogue, ChromaticScaleHoldsEveryTriadThenEveryPentatonic)
{
    const auto list = subPatterns(scale("chromatic"), 4);
    // Everything fits the chromatic scale: 12 roots times 4 chord types, then 12 roots for each of
    // the two pentatonics. Augmented triads 4 semitones apart hold the same notes but still count
    // separately.
    ASSERT_EQ(list.size(), 48u + 12u + 12u);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
        keys.insert(list[i].key);
        const SubPattern::Kind kind = i < 48 ? SubPattern::Triad : SubPattern::Pentatonic;
        EXPECT_EQ(list[i].kind, kind) << i;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(list[i].key.rfind(i < 48 ? "chord:" : "pent:", 0), 0u) << i;
    }
    EXPECT_EQ(keys.size(), list.size());
    // 48 triads plus 12 minor pentatonics put the last minor one at index 59 and the first major
    // one at 60.
    EXPECT_EQ(list[59].key, "pent:11:minor-pentatonic");
    EXPECT_EQ(list[60].key, "pent:0:major-pentatonic");
    // Triads are grouped by root, then follow the chord catalogue, so index 3 is the diminished
    // chord on the first root.
    EXPECT_EQ(list[3].label, "I \xC2\xB7 E\xC2\xB0 (Diminished)");
}

TEST(Catalogue, MinorPentatonicHoldsTwoTriadsAndItsOwnTwoReadings)
{
    // From the offsets 0, 3, 5, 7 and 10 only 0-3-7 and 3-7-10 form catalogue triads. Read from 3,
    // the same five notes are the major pentatonic.
    const auto list = subPatterns(scale("minor-pentatonic"), 9);
    EXPECT_EQ(keysOf(list), (std::vector<std::string>{"chord:0:minor", "chord:3:major",
                                                      "pent:0:minor-pentatonic", "pent:3:major-pentatonic"}));
}

TEST(Catalogue, IntervalLabelsNameEverySemitoneAboveTheRoot)
{
    const char* expected[] = {"1",       "\u266D2", "2",       "\u266D3", "3",       "4",
                              "\u266D5", "5",       "\u266D6", "6",       "\u266D7", "7"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(intervalLabel(i), expected[i]) << i;
        EXPECT_EQ(intervalLabel(i + 12), expected[i]) << i;
    }
    EXPECT_EQ(intervalLabel(-1), "7");
}

TEST(Catalogue, SubPatternLabelsNameTheirRootsWithTheSpelling)
{
    // F major reaches pitch class 10 at offset 5, a black key whose name depends on the spelling.
    const auto subs =
        subPatterns(scaleCatalogue()[static_cast<std::size_t>(findScale("major"))], 5, Spelling::Flats);
    ASSERT_GE(subs.size(), 4u);
    EXPECT_EQ(subs[3].label, "IV \u00B7 B\u266D (Major)");
    EXPECT_EQ(subs[3].key, "chord:5:major") << "the key never changes with the spelling";
}
