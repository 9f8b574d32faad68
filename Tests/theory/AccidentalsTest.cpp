#include "theory/Accidentals.h"

#include "theory/Catalogue.h"
#include "theory/NoteSelection.h"

#include <gtest/gtest.h>

using namespace theory;

namespace {

NoteSelection on(bool chord, const char* key, int root)
{
    NoteSelection selection;
    selection.type = chord ? SelectionType::Chord : SelectionType::Scale;
    selection.scaleIndex = chord ? 0 : findScale(key);
    selection.chordIndex = chord ? findChord(key) : 0;
    selection.root = root;
    selection.resetDegrees();
    return selection;
}

} // namespace

// By key: the signature of the major key the pattern is written in (its relative major).
TEST(Accidentals, TheKeySignatureOfTheSelectionChoosesSharpsOrFlats)
{
    const struct {
        bool chord;
        const char* key;
        int root;
        Spelling spelling;
    } cases[] = {
        {false, "major", 5, Spelling::Flats},              // F major: B♭
        {false, "major", 4, Spelling::Sharps},             // E major: D♯
        {false, "major", 0, Spelling::Sharps},             // C major: none, so sharps
        {false, "major", 6, Spelling::Sharps},             // F♯ major rather than G♭
        {false, "major", 1, Spelling::Flats},              // D♭ major rather than C♯
        {false, "natural-minor", 2, Spelling::Flats},      // D minor: F major
        {false, "natural-minor", 4, Spelling::Sharps},     // E minor: G major
        {false, "harmonic-minor", 0, Spelling::Flats},     // C minor: E♭ major
        {false, "dorian", 2, Spelling::Sharps},            // D dorian: C major
        {false, "dorian", 7, Spelling::Flats},             // G dorian: F major
        {false, "phrygian", 4, Spelling::Sharps},          // E phrygian: C major
        {false, "lydian", 10, Spelling::Flats},            // B♭ lydian: F major
        {false, "mixolydian", 0, Spelling::Flats},         // C mixolydian: F major
        {false, "locrian", 11, Spelling::Sharps},          // B locrian: C major
        {false, "phrygian-dominant", 4, Spelling::Sharps}, // E phrygian dominant: A minor
        {false, "minor-pentatonic", 0, Spelling::Flats},   // C minor pentatonic: E♭ major
        {false, "major-pentatonic", 3, Spelling::Flats},
        {true, "major", 10, Spelling::Flats},
        {true, "minor", 9, Spelling::Sharps},
        {true, "minor", 5, Spelling::Flats},        // F minor: A♭ major
        {true, "diminished", 11, Spelling::Sharps}, // B°: C major
        {true, "diminished", 4, Spelling::Flats},   // E°: F major
        {true, "augmented", 8, Spelling::Flats},
    };
    for (const auto& c : cases) {
        const NoteSelection selection = on(c.chord, c.key, c.root);
        EXPECT_EQ(spellingOf(Accidentals::Key, selection), c.spelling) << c.key << " on " << c.root;
        EXPECT_EQ(spellingOf(Accidentals::Sharps, selection), Spelling::Sharps);
        EXPECT_EQ(spellingOf(Accidentals::Flats, selection), Spelling::Flats);
    }
}

TEST(Accidentals, TheChromaticScaleHasNoKeyAndIsSpelledWithSharps)
{
    for (int root = 0; root < 12; ++root) {
        EXPECT_EQ(spellingOf(Accidentals::Key, on(false, "chromatic", root)), Spelling::Sharps) << root;
    }
}
