/*
 * Tests three drills and their parts: a note found at each of its places on the neck, the chords
 * or run that set a key, and scale degrees recognised by ear. The free functions everyPlaceOf,
 * noteNamesOf and cadenceFor are checked against tables of MIDI notes, and CadencePlayer is
 * stepped through times passed in by hand. The engine tests go through a Harness that moves the
 * clock itself and logs verdicts as words. A target has to be ticked out of its prompt before a
 * judgement counts, and a further tick after a right answer deals the next one. Two tests feed
 * rendered guitar plucks through the real detectors instead of calling judge.
 */
#include "support/RenderedGuitar.h"
#include "support/TestPaths.h"
#include "theory/Catalogue.h"
#include "theory/Notes.h"
#include "training/Cadence.h"
#include "training/CadencePlayer.h"
#include "training/EveryPlace.h"
#include "training/TrainingEngine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace audio;
using namespace detection;
using namespace theory;
using namespace training;
using namespace std::chrono_literals;

namespace {

// Only the note A, on the three low strings up to fret 7: A2 at fret 5 of string 6, A2 open on
// string 5, A3 at fret 7 of string 4.
NoteSelection onlyA()
{
    NoteSelection selection;
    selection.root = 9;
    selection.degrees.fill(false);
    selection.degrees[0] = true;
    // Index 0 is the high E string and index 5 the low E, so the last three flags are the D, A and
    // low E strings.
    selection.strings = {false, false, false, true, true, true};
    selection.fretFrom = 0;
    selection.fretTo = 7;
    return selection;
}

NoteSelection scaleOn(const char* scale, int root)
{
    NoteSelection selection;
    selection.scaleIndex = findScale(scale);
    selection.root = root;
    // Called last, so that the degrees are reset with the scale already chosen; a scale set
    // afterwards would leave the degrees of the default one.
    selection.resetDegrees();
    return selection;
}

NoteSelection chordOn(const char* chord, int root)
{
    NoteSelection selection;
    // The type has to say Chord before resetDegrees runs, because a selection otherwise stays on
    // its default type and the chord index alone would not switch it.
    selection.type = SelectionType::Chord;
    selection.chordIndex = findChord(chord);
    selection.root = root;
    selection.resetDegrees();
    return selection;
}

// A note as a detector hands it over, from its name: "A3" is MIDI 57.
detection::DetectedNote heard(const std::string& name)
{
    detection::DetectedNote note;
    note.midi = theory::parseMidiNoteName(name).value();
    note.frequency_Hz = detection::pitchOf_Hz(note.midi);
    return note;
}

// An engine with a hand-moved clock and a log of what it decided. The callbacks capture this, so a
// Harness must stay where it was built and must not be copied or moved.
struct Harness {
    explicit Harness(int notesPerSession = 20, bool withSynth = false)
        : sessionLength(notesPerSession),
          synth(withSynth ? SoundFontSynth::load(test::generalMidiSoundFont()) : nullptr),
          engine(synth, 44100.0, DetectionConfig{})
    {
        engine.setClock([this] { return now; });
        // Only wrong, correct and finished are logged; a step that merely shows a target or
        // reports an unclear pluck leaves no entry. The end is tested apart from the verdict
        // because the last right answer carries both in one step, giving "correct" and then
        // "finished".
        engine.stepped = [this](const DrillStep& step) {
            if (step.verdict == DrillStep::Verdict::Wrong) {
                events.push_back("wrong " + theory::midiNoteName(step.heard->midi));
            } else if (step.verdict == DrillStep::Verdict::Correct) {
                events.push_back("correct");
            }
            if (step.finished) {
                events.push_back("finished " + std::to_string(step.score.firstTryCorrect) + "/" +
                                 std::to_string(step.score.answered));
            }
        };
    }

    // An empty order leaves the choice of targets to the engine. The reference note is switched
    // off, yet DegreesByEar still sounds its key and degree. A start is ignored while a drill
    // runs, so a test that starts again must have stopped or finished the one before.
    void start(TrainingMode mode, const NoteSelection& selection, std::vector<std::int32_t> order = {})
    {
        TrainingConfig config;
        config.mode = mode;
        config.playReferenceNote = false;
        config.selection = selection;
        config.order = std::move(order);
        config.notesPerSession = sessionLength;
        engine.start(config);
    }

    // Lets the key sound out, 50 ms a tick, and leaves the prompt.
    void hearKeyAndListen()
    {
        // The limit of 200 ticks is 10 s on the test clock, far beyond the 2.4 s of the longest
        // key used here, so a key that never ends fails the check below instead of hanging the
        // test.
        for (int tick = 0; tick < 200 && engine.settingKey(); ++tick) {
            now += 50ms;
            engine.tick();
        }
        // A failed ASSERT returns from this helper only, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_FALSE(engine.settingKey());
        // The tick that ends the key leaves the phase at Prompt; one more is needed before a note
        // can be judged.
        engine.tick();
        ASSERT_EQ(engine.phase(), TrainingPhase::Listen);
    }

    int voices() { return synth.activeVoices(); }

    int sessionLength;
    // Declared before the engine because members are built in declaration order and the engine's
    // constructor is given the synth.
    audio::LockedSynth synth;
    TrainingEngine engine;
    TrainingEngine::Clock::time_point now{};
    std::vector<std::string> events;
};

} // namespace

// Places are listed as string, fret and MIDI note. On string 5, open E2 is 40, so fret 5 gives 45.
// Pitch class 21 gives the same places as 9, since 21 - 12 = 9, and E, which is not selected,
// gives an empty list. With fret 12 allowed, the A string appears twice, at frets 0 and 12, before
// the D string's turn.
TEST(EveryPlace, ANoteNameIsAskedOnEveryStringFromTheLowestUpAndUpEachString)
{
    NoteSelection wide = onlyA();
    wide.strings.fill(true);
    wide.fretTo = 12;
    const struct {
        NoteSelection selection;
        int pitchClass;
        std::vector<Position> places;
    } cases[] = {
        {onlyA(), 9, {{5, 5, 45}, {4, 0, 45}, {3, 7, 57}}},
        {onlyA(), 21, {{5, 5, 45}, {4, 0, 45}, {3, 7, 57}}},
        {onlyA(), 4, {}},
        {wide, 9, {{5, 5, 45}, {4, 0, 45}, {4, 12, 57}, {3, 7, 57}, {2, 2, 57}, {1, 10, 69}, {0, 5, 69}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(everyPlaceOf(c.selection, theory::standardTuning(), c.pitchClass), c.places)
            << "pitch class " << c.pitchClass;
    }
    // G major pentatonic is G, A, B, D, E; the names come back sorted by pitch class, 2 to 11, and
    // not from the root.
    EXPECT_EQ(noteNamesOf(scaleOn("major-pentatonic", 7), theory::standardTuning()),
              (std::vector<int>{2, 4, 7, 9, 11}));
}

// A drill goes through its note's places in turn, each its own answer on its own string however
// short the session is set, and the next drills ask the other names before this one comes again.
TEST(EveryPlace, TheEngineAsksEachPlaceOnItsStringAndDealsTheNamesInTurn)
{
    // The length of 2 is shorter than the three places of A, so the count of 3 below shows that
    // the places decide.
    Harness h(2);
    h.start(TrainingMode::EveryPlace, onlyA());
    EXPECT_EQ(h.engine.notesPerSession(), 3);
    std::vector<Position> asked;
    while (h.engine.running()) {
        // The engine tells the string and the note but no fret, so -1 fills the fret here and in
        // the expected list.
        asked.push_back({h.engine.targetString(), -1, h.engine.targetNote()});
        h.engine.tick();
        // The octave is part of the place: A3 is no answer on the A string's open A2.
        if (asked.size() == 2) {
            h.engine.judge(heard("A3"));
        }
        // The target is still the same place after a wrong note, so this answer counts as answered
        // but not as first try: three places, two first tries, "finished 2/3".
        h.engine.judge(heard(h.engine.targetName()));
        h.engine.tick();
    }
    EXPECT_EQ(asked, (std::vector<Position>{{5, -1, 45}, {4, -1, 45}, {3, -1, 57}}));
    EXPECT_EQ(h.events,
              (std::vector<std::string>{"correct", "wrong A3", "correct", "correct", "finished 2/3"}));

    // The low E string's E2 to G2: four names, one place each.
    NoteSelection low;
    low.strings = {false, false, false, false, false, true};
    low.fretTo = 3;
    std::vector<int> names;
    // One harness serves all five drills because the deal of names carries on from one start to
    // the next. The first four must cover 40 to 43 without a repeat, and the fifth, from a new
    // round, must not repeat the fourth. Stopping without an answer still uses the name up.
    for (int drill = 0; drill < 5; ++drill) {
        h.start(TrainingMode::EveryPlace, low);
        ASSERT_EQ(h.engine.notesPerSession(), 1);
        EXPECT_EQ(h.engine.targetString(), 5);
        names.push_back(h.engine.targetNote());
        h.engine.stop();
    }
    EXPECT_EQ(std::set<int>(names.begin(), names.begin() + 4), (std::set<int>{40, 41, 42, 43}));
    EXPECT_NE(names[4], names[3]);

    // The other drills name no string.
    h.start(TrainingMode::Fretboard, low);
    EXPECT_EQ(h.engine.targetString(), -1);
    EXPECT_EQ(h.engine.notesPerSession(), 2);
}

// Two places of one note in a row: the pluck that found the first still rings when the second is
// asked, and only a new pluck answers it.
TEST(EveryPlace, TheSameNoteOnTheNextStringWantsAPluckOfItsOwn)
{
    test::RenderedGuitar guitar(44100);
    const std::vector<float> silence(2205, 0.0f);
    // A2 sounds from the first sample. The first two places of this selection are both A2, at fret
    // 5 of string 5 and open on string 4, so one recording can answer either.
    const auto pluck = guitar.note(45, 1.5, 0.0);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        SCOPED_TRACE(std::string(detectorKindText(kind)));
        Harness h;
        TrainingConfig config;
        config.mode = TrainingMode::EveryPlace;
        config.playReferenceNote = false;
        config.selection = onlyA();
        config.detector = kind;
        h.engine.start(config);
        // Feeds 50 ms of sound in five callback-sized blocks, then ticks.
        const auto tick = [&h](const float* samples) {
            for (std::size_t block = 0; block < 2205; block += 441)
                h.engine.capture(samples + block, 441);
            h.engine.tick();
        };
        for (int i = 0; i < 10; ++i)
            tick(silence.data());
        // Kept outside the loops so that the second one goes on from where the first found its
        // answer, letting the same pluck ring out.
        std::size_t at = 0;
        for (; at + 2205 <= pluck.size() && h.engine.answered() == 0; at += 2205)
            tick(pluck.data() + at);
        ASSERT_EQ(h.engine.answered(), 1);
        ASSERT_EQ(h.engine.targetNote(), 45);
        for (; at + 2205 <= pluck.size(); at += 2205)
            tick(pluck.data() + at);
        EXPECT_EQ(h.engine.answered(), 1) << "the first pluck rang on";
        // Starting again at sample 0 gives a fresh attack, which is what the second place needs.
        for (at = 0; at + 2205 <= pluck.size(); at += 2205)
            tick(pluck.data() + at);
        EXPECT_EQ(h.engine.answered(), 2);
    }
}

TEST(Cadence, TheKeySoundsAsItsOwnTriadsOrAsARunUpItsTones)
{
    using Steps = std::vector<std::vector<int>>;
    const struct {
        const char* name;
        NoteSelection selection;
        Steps notes;
    } cases[] = {
        {"C major", scaleOn("major", 0), Steps{{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {48, 52, 55}, {}}},
        {"A natural minor", scaleOn("natural-minor", 9),
         Steps{{57, 60, 64}, {62, 65, 69}, {64, 67, 71}, {57, 60, 64}, {}}},
        // The raised seventh makes V major.
        {"E harmonic minor", scaleOn("harmonic-minor", 4),
         Steps{{52, 55, 59}, {57, 60, 64}, {59, 63, 66}, {52, 55, 59}, {}}},
        {"chromatic on D: D major", scaleOn("chromatic", 2),
         Steps{{50, 54, 57}, {55, 59, 62}, {57, 61, 64}, {50, 54, 57}, {}}},
        {"A minor pentatonic", scaleOn("minor-pentatonic", 9), Steps{{57}, {60}, {62}, {64}, {67}, {69}, {}}},
        {"G major triad", chordOn("major", 7), Steps{{55}, {59}, {62}, {67}, {}}},
    };
    const CadenceTiming timing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CadenceStep> steps = cadenceFor(c.selection, timing);
        Steps notes;
        for (const CadenceStep& step : steps) {
            notes.push_back(step.midiNotes);
        }
        EXPECT_EQ(notes, c.notes);
        // The size of the first step tells the two forms apart, three notes for a chord and one
        // for a run, and so which duration applies.
        const int each = steps.front().midiNotes.size() == 3 ? timing.chord_ms : timing.runNote_ms;
        // Writing i + 1 leaves out the closing gap, which has a duration of its own.
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
            EXPECT_EQ(steps[i].duration_ms, each);
        }
        EXPECT_EQ(steps.back().duration_ms, timing.gapBeforeDegree_ms);
    }
}

TEST(CadencePlayer, EachStepSoundsForItsTimeAndReleasesTheOneBefore)
{
    using D = CadencePlayer::Duration;
    CadencePlayer player;
    EXPECT_EQ(player.state(), CadencePlayer::State::Idle);
    // Beginning at 1 s and not at zero shows that step times count from begin. The steps end 100,
    // 200 and 250 ms later.
    player.begin({{{48, 52}, 100}, {{53}, 100}, {{}, 50}}, D(1s));
    const struct {
        D at;
        std::vector<int> release;
        std::vector<int> sound;
        CadencePlayer::State state;
    } steps[] = {
        {D(1s), {}, {48, 52}, CadencePlayer::State::Playing},
        {D(1s) + 99ms, {}, {}, CadencePlayer::State::Playing},
        {D(1s) + 100ms, {48, 52}, {53}, CadencePlayer::State::Playing},
        {D(1s) + 200ms, {53}, {}, CadencePlayer::State::Playing},
        {D(1s) + 249ms, {}, {}, CadencePlayer::State::Playing},
        {D(1s) + 250ms, {}, {}, CadencePlayer::State::Finished},
    };
    // The rows share one player and must stay in time order. Those at 99 and 249 ms sit just
    // before a boundary and change nothing; at 200 ms the silent step begins, so 53 is released
    // and nothing replaces it.
    for (const auto& s : steps) {
        const CadencePlayer::Change change = player.advance(s.at);
        EXPECT_EQ(change.release, s.release);
        EXPECT_EQ(change.sound, s.sound);
        EXPECT_EQ(player.state(), s.state);
    }

    // After a stall the steps passed over never sound; cancelling hands back what sounds.
    player.begin({{{48}, 100}, {{50}, 100}, {{52}, 100}}, D(0s));
    // 250 ms falls in the third step, which runs from 200 to 300 ms, so 48 and 50 are skipped.
    EXPECT_EQ(player.advance(D(250ms)).sound, std::vector<int>{52});
    EXPECT_EQ(player.cancel(), std::vector<int>{52});
    EXPECT_EQ(player.state(), CadencePlayer::State::Idle);
    player.begin({{{48}, 100}}, D(0s));
    // The only step ended at 100 ms, so a first advance at 1 s finishes without sounding it.
    EXPECT_TRUE(player.advance(D(1s)).sound.empty());
    EXPECT_EQ(player.state(), CadencePlayer::State::Finished);
}

// Nothing is judged while the key sounds; then the degree sounds, and is timed, from there.
TEST(DegreesByEar, TheKeySoundsFirstThenTheDegreeWhichIsTimedFromThen)
{
    Harness h(20, true);
    ASSERT_TRUE(h.synth.present());
    h.start(TrainingMode::DegreesByEar, scaleOn("natural-minor", 9), {64});
    EXPECT_TRUE(h.engine.settingKey());
    EXPECT_TRUE(h.engine.referenceSounding());
    // At least three, not exactly three, since a SoundFont may use several voices for one note.
    EXPECT_GE(h.voices(), 3) << "the tonic chord";

    // Half a second in, a pause of ten seconds holds the key where it is.
    for (int tick = 0; tick < 10; ++tick) {
        h.now += 50ms;
        h.engine.tick();
    }
    h.engine.togglePause();
    h.now += 10s;
    h.engine.tick();
    h.engine.togglePause();
    EXPECT_TRUE(h.engine.settingKey());
    // Asking for a replay while the key sounds neither moves on to the degree nor restarts the
    // key; the tick count below would change if it did.
    h.engine.replayReference();
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Prompt);

    // The key takes 4 x 0.5 s and the gap 0.4 s.
    int ticks = 0;
    while (h.engine.settingKey()) {
        h.now += 50ms;
        h.engine.tick();
        ++ticks;
    }
    // The key and gap last 2.4 s and 0.5 s had passed before the pause, which leaves 1.9 s, or 38
    // ticks of 50 ms. The ten paused seconds do not count.
    EXPECT_EQ(ticks, 38);
    EXPECT_TRUE(h.engine.referenceSounding()) << "the degree";
    h.engine.tick();
    ASSERT_EQ(h.engine.phase(), TrainingPhase::Listen);
    h.now += 1500ms;
    // The target is E4, 64, and E3 answers it because only the pitch class has to match. It is
    // also the single target of the order, so the drill ends here and the next start is accepted.
    h.engine.judge(heard("E3"));
    EXPECT_DOUBLE_EQ(h.engine.lastResponseSeconds(), 1.5);
    EXPECT_FALSE(h.engine.referenceSounding());

    // Stopping while the key sounds releases it.
    h.start(TrainingMode::DegreesByEar, scaleOn("natural-minor", 9), {64});
    ASSERT_TRUE(h.engine.settingKey());
    h.engine.stop();
    EXPECT_FALSE(h.engine.settingKey());
    EXPECT_FALSE(h.engine.referenceSounding());
}

// The degree heard is found in any octave the selection's strings and frets hold.
TEST(DegreesByEar, ADegreeIsJudgedByItsPitchClassWithinTheSelection)
{
    // Frets 0 to 12 of the low E string reach from 40 to 52, so 45 is its only A and A3, 57, lies
    // outside. On all strings the top is fret 12 of the high E, 76, which rules out A5 at 81.
    NoteSelection lowString = scaleOn("natural-minor", 9);
    lowString.strings = {false, false, false, false, false, true};
    const struct {
        const char* name;
        NoteSelection selection;
        std::int32_t target;
        const char* played;
        bool found;
    } cases[] = {
        {"the note sounded", scaleOn("natural-minor", 9), 57, "A3", true},
        {"an octave down", scaleOn("natural-minor", 9), 57, "A2", true},
        {"two octaves up, fret 5 of the high E", scaleOn("natural-minor", 9), 57, "A4", true},
        {"beyond fret 12", scaleOn("natural-minor", 9), 57, "A5", false},
        {"another degree", scaleOn("natural-minor", 9), 57, "E3", false},
        {"a semitone off", scaleOn("natural-minor", 9), 57, "G#3", false},
        {"the low E string holds A2 only", lowString, 45, "A2", true},
        {"A3 lies beyond its frets", lowString, 45, "A3", false},
        {"a sharp", scaleOn("major", 2), 54, "F#4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.start(TrainingMode::DegreesByEar, c.selection, {c.target});
        ASSERT_NO_FATAL_FAILURE(h.hearKeyAndListen());
        h.engine.judge(heard(c.played));
        // Only the first event is compared, because a right answer to a one-target order also logs
        // the end of the drill.
        EXPECT_EQ(h.events.front(), c.found ? "correct" : std::string("wrong ") + c.played);
    }
}

// Without an order the degrees are dealt from the selection's notes, one key before each.
TEST(DegreesByEar, EachTargetComesAfterItsOwnKey)
{
    Harness h(3);
    h.start(TrainingMode::DegreesByEar, scaleOn("major-pentatonic", 7));
    const std::vector<int> notes = scaleOn("major-pentatonic", 7).notes(theory::standardTuning());
    for (int target = 0; target < 3; ++target) {
        ASSERT_TRUE(h.engine.settingKey());
        EXPECT_NE(std::find(notes.begin(), notes.end(), h.engine.targetNote()), notes.end());
        EXPECT_EQ(h.engine.targetString(), -1);
        ASSERT_NO_FATAL_FAILURE(h.hearKeyAndListen());
        h.engine.judge(heard(h.engine.targetName()));
        // Deals the next target and starts its key, which the check at the top of the loop
        // expects; after the third answer the drill is over and this does nothing.
        h.engine.tick();
    }
    EXPECT_EQ(h.events.back(), "finished 3/3");
}

// A pluck while the key sounds rings on after the degree sounded: it is no answer, whichever
// detector hears it; a pluck after the degree is.
TEST(DegreesByEar, APluckDuringTheKeyIsNoAnswerWhenItRingsIntoTheDegree)
{
    constexpr std::size_t kTick = 2205; // 50 ms at 44.1 kHz
    test::RenderedGuitar guitar(44100);
    // The pluck is the target's own note, so if the engine took it during the key it would show up
    // as "correct".
    const auto pluck = guitar.note(57, 1.5, 0.0);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        SCOPED_TRACE(std::string(detectorKindText(kind)));
        Harness h;
        TrainingConfig config;
        config.mode = TrainingMode::DegreesByEar;
        config.playReferenceNote = false;
        config.selection = scaleOn("natural-minor", 9);
        config.order = {57};
        config.detector = kind;
        h.engine.start(config);
        const auto tick = [&h](const float* samples) {
            for (std::size_t block = 0; block < kTick; block += 441)
                h.engine.capture(samples + block, 441);
            // The clock moves by the same 50 ms as the samples, keeping the key's timing in step
            // with the sound.
            h.now += 50ms;
            h.engine.tick();
        };
        // The key lasts 2.4 s: A3 is plucked 0.3 s before its end.
        const std::vector<float> silence(kTick, 0.0f);
        // 42 ticks are 2.1 s, leaving 0.3 s of the key for the pluck to start in.
        for (int i = 0; i < 42; ++i)
            tick(silence.data());
        ASSERT_TRUE(h.engine.settingKey());
        std::size_t at = 0;
        for (; at + kTick <= pluck.size(); at += kTick)
            tick(pluck.data() + at);
        ASSERT_FALSE(h.engine.settingKey());
        EXPECT_TRUE(h.events.empty()) << "the pluck during the key rang on";

        // Stops at the first event of any kind, so a wrong name would end the loop and fail the
        // comparison below.
        for (at = 0; at + kTick <= pluck.size() && h.events.empty(); at += kTick)
            tick(pluck.data() + at);
        EXPECT_EQ(h.events, (std::vector<std::string>{"correct", "finished 1/1"}));
    }
}
