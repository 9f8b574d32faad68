#include "training/TrainingEngine.h"

#include "detection/common/CleanSample.h"
#include "support/RenderedGuitar.h"
#include "support/TestPaths.h"
#include "theory/Notes.h"
#include "theory/Tuning.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <thread>

using namespace audio;
using namespace detection;
using namespace theory;
using namespace training;

using namespace std::chrono_literals;

namespace {

// The open low E string and its first frets: E2, F2, F#2, G2 (degrees all on, no normalise).
NoteSelection lowStringSelection(int fretTo)
{
    NoteSelection selection;
    selection.strings = {false, false, false, false, false, true};
    selection.fretFrom = 0;
    selection.fretTo = fretTo;
    return selection;
}

TrainingConfig configFor(NoteSelection selection, bool playReferenceNote = false,
                         TrainingMode mode = TrainingMode::Fretboard)
{
    TrainingConfig config;
    config.selection = selection;
    config.playReferenceNote = playReferenceNote;
    config.mode = mode;
    return config;
}

// A note as a detector hands it over: its MIDI number, and how many cents sharp it was played.
DetectedNote heardNote(int midi, float cents = 0.0f)
{
    DetectedNote note;
    note.midi = midi;
    note.cents = cents;
    note.frequency_Hz = pitchOf_Hz(midi) * std::exp2(cents / 1200.0f);
    return note;
}

// A step in words, in the order it happened: the verdict, the target shown, the end.
std::vector<std::string> eventsOf(const DrillStep& step)
{
    std::vector<std::string> events;
    switch (step.verdict) {
    case DrillStep::Verdict::Wrong:
        events.push_back("wrong " + midiNoteName(step.heard->midi));
        break;
    case DrillStep::Verdict::Correct:
        events.push_back("correct");
        break;
    case DrillStep::Verdict::UnclearPluck:
        events.push_back("unclear");
        break;
    case DrillStep::Verdict::None:
        break;
    }
    if (step.shown) {
        events.push_back("target " + midiNoteName(step.shown->midiNote));
    }
    if (step.finished) {
        events.push_back("finished " + std::to_string(step.score.firstTryCorrect) + "/" +
                         std::to_string(step.score.answered));
    }
    return events;
}

// An engine with a log of the steps it raised, in words, and a clock the test moves by hand.
struct Harness {
    explicit Harness(int notesPerSession = 20, bool withSynth = false)
        : sessionLength(notesPerSession),
          synth(withSynth ? SoundFontSynth::load(test::generalMidiSoundFont()) : nullptr),
          engine(synth, 44100.0, DetectionConfig{})
    {
        engine.setClock([this] { return now; });
        engine.stepped = [this](const DrillStep& step) {
            const std::vector<std::string> said = eventsOf(step);
            events.insert(events.end(), said.begin(), said.end());
        };
    }

    // Leaves the prompt: the target is judged from the next tick on.
    void listen()
    {
        engine.tick();
        // A fatal assertion leaves just this helper, not the calling test, which carries on after
        // the failure is recorded.
        ASSERT_EQ(engine.phase(), TrainingPhase::Listen);
    }

    // Starts a drill of the harness's length.
    void start(TrainingConfig config)
    {
        config.notesPerSession = sessionLength;
        engine.start(config);
    }

    DetectedNote target() const { return heardNote(engine.targetNote()); }
    DetectedNote otherThanTarget() const { return heardNote(engine.targetNote() == 40 ? 41 : 40); }

    int sessionLength;
    audio::LockedSynth synth;
    TrainingEngine engine;
    TrainingEngine::Clock::time_point now{};
    std::vector<std::string> events;
};

float peakOf(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

} // namespace

TEST(TrainingEngine, StartResetsTheScoreDealsATargetAndListensFromTheNextTick)
{
    Harness h;
    h.start(configFor(lowStringSelection(3)));
    ASSERT_TRUE(h.engine.running());
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Prompt);
    EXPECT_GE(h.engine.targetNote(), 40);
    EXPECT_LE(h.engine.targetNote(), 43);
    EXPECT_EQ(h.engine.targetName(), midiNoteName(h.engine.targetNote()));
    EXPECT_EQ(h.events, (std::vector<std::string>{"target " + h.engine.targetName()}));

    h.listen();
    // A second start while running changes nothing.
    h.events.clear();
    h.start(configFor(lowStringSelection(0)));
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Listen);

    h.engine.stop();
    EXPECT_FALSE(h.engine.running());
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Idle);
}

// The session listens with the detector its config names: a pluck of the only target is found
// within 0.2 s by the fast detector, while the standard one is still collecting then.
TEST(TrainingEngine, ASessionListensWithTheDetectorItsConfigChose)
{
    test::RenderedGuitar guitar(44100);
    const auto pluck = guitar.note(40, 1.0, 0.05);
    for (const DetectorKind kind : {DetectorKind::Fast, DetectorKind::Standard}) {
        SCOPED_TRACE(std::string(detectorKindText(kind)));
        Harness h;
        TrainingConfig config = configFor(lowStringSelection(0));
        config.detector = kind;
        h.start(config);
        h.listen();
        h.events.clear();
        for (std::size_t tick = 0; tick < 4; ++tick) {
            for (std::size_t block = 0; block < 2205; block += 441)
                h.engine.capture(pluck.data() + tick * 2205 + block, 441);
            h.engine.tick();
        }
        const bool found = std::find(h.events.begin(), h.events.end(), "correct") != h.events.end();
        EXPECT_EQ(found, kind == DetectorKind::Fast);
    }
}

// Whether the block wake reads ready now, without waiting; takes it when it does.
bool wokenNow(const TrainingEngine& engine)
{
    pollfd watched{engine.blockWake().fd(), POLLIN, 0};
    const bool ready = poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
    return ready && engine.blockWake().take();
}

// The fast detector hears each block as it arrives: capture wakes the main loop, and the note it
// names there is judged on that pass, not at the next tick. A target is still only judged from
// the tick after it was shown.
TEST(TrainingEngine, AFastDetectorsNoteIsJudgedOnTheBlockWakeBeforeTheNextTick)
{
    constexpr std::size_t kBlock = 512;
    constexpr std::size_t kTick = 2205; // 50 ms at 44.1 kHz
    test::RenderedGuitar guitar(44100);
    const auto pluck = guitar.note(40, 1.0, 0.05);
    Harness h;
    TrainingConfig config = configFor(lowStringSelection(0));
    config.detector = DetectorKind::Fast;
    ASSERT_GE(h.engine.blockWake().fd(), 0);
    h.start(config);
    h.listen();
    h.events.clear();
    std::size_t judgedAt = 0;
    for (std::size_t at = 0; at + kBlock <= pluck.size() && judgedAt == 0; at += kBlock) {
        h.engine.capture(pluck.data() + at, static_cast<std::int32_t>(kBlock));
        ASSERT_TRUE(wokenNow(h.engine)) << "every block wakes the loop";
        const DrillStep step = h.engine.hearBlocks();
        if (step.found) {
            judgedAt = at + kBlock;
            // One step says both: what was heard and found, and the next target shown.
            ASSERT_TRUE(step.heard && step.shown);
            EXPECT_EQ(step.heard->midi, 40);
            EXPECT_EQ(step.shown->midiNote, 40);
        }
    }
    ASSERT_GT(judgedAt, 0u) << "judged without a tick";
    EXPECT_NE(judgedAt % kTick, 0u) << "a block that does not end on a tick";
    EXPECT_LT(judgedAt, static_cast<std::size_t>(0.05 * 44100) + 4 * kTick) << "within 200 ms of the pluck";
    // The next target waits for the tick, however many blocks come first.
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Prompt);
    h.events.clear();
    for (std::size_t at = judgedAt; at < judgedAt + 8 * kBlock; at += kBlock) {
        h.engine.capture(pluck.data() + at, static_cast<std::int32_t>(kBlock));
        h.engine.hearBlocks();
    }
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Prompt);
    EXPECT_TRUE(h.events.empty());
}

// With no audio flowing nothing wakes the loop, and neither does audio the block wake has no
// use for: the standard detector's drill, a paused one, or no drill at all.
TEST(TrainingEngine, TheBlockWakeStaysQuietWhenNoBlockIsHeardAtOnce)
{
    const std::vector<float> block(512, 0.01f);
    const auto capture = [&](Harness& h) {
        h.engine.capture(block.data(), static_cast<std::int32_t>(block.size()));
    };
    {
        Harness h;
        capture(h);
        EXPECT_FALSE(wokenNow(h.engine)) << "no drill";
        TrainingConfig config = configFor(lowStringSelection(0));
        config.detector = DetectorKind::Fast;
        h.start(config);
        EXPECT_FALSE(wokenNow(h.engine)) << "a drill with no audio";
        h.engine.togglePause();
        capture(h);
        EXPECT_FALSE(wokenNow(h.engine)) << "paused";
        h.engine.togglePause();
        capture(h);
        capture(h);
        EXPECT_TRUE(wokenNow(h.engine));
        EXPECT_FALSE(wokenNow(h.engine)) << "one take empties every wake before it";
    }
    {
        Harness h;
        TrainingConfig config = configFor(lowStringSelection(0));
        config.detector = DetectorKind::Standard;
        h.start(config);
        capture(h);
        EXPECT_FALSE(wokenNow(h.engine)) << "the standard detector keeps the tick";
    }
}

// The tuner reads each block as it arrives: while it listens at the block every block wakes the
// loop; listening at the tick, or no longer listening, leaves the loop asleep.
TEST(TrainingEngine, AListenerAtTheBlockIsWokenByEveryBlock)
{
    const std::vector<float> block(512, 0.01f);
    Harness h;
    ASSERT_GE(h.engine.blockWake().fd(), 0);
    const auto capture = [&] { h.engine.capture(block.data(), static_cast<std::int32_t>(block.size())); };

    ASSERT_TRUE(h.engine.startListening(TrainingEngine::ListenAt::Block));
    for (int i = 0; i < 3; ++i) {
        capture();
        EXPECT_TRUE(wokenNow(h.engine)) << "block " << i;
    }
    ASSERT_TRUE(h.engine.startListening(TrainingEngine::ListenAt::Tick));
    capture();
    EXPECT_FALSE(wokenNow(h.engine)) << "at the tick";

    ASSERT_TRUE(h.engine.startListening(TrainingEngine::ListenAt::Block));
    h.engine.stopListening();
    capture();
    EXPECT_FALSE(wokenNow(h.engine)) << "stopped";

    // A standard drill started after the tuner left keeps its own tick.
    ASSERT_TRUE(h.engine.startListening(TrainingEngine::ListenAt::Block));
    h.start(configFor(lowStringSelection(0)));
    capture();
    EXPECT_FALSE(wokenNow(h.engine)) << "a standard detector's drill";
}

TEST(TrainingEngine, TheConfigsWeightsDealAWeakNoteMoreOften)
{
    // E2 to G2 with F2 at weight 3: three cards of it against one of each other note, over a
    // drill of 600 targets.
    Harness h(600);
    TrainingConfig config = configFor(lowStringSelection(3));
    config.noteWeights = {{41, 3.0}};
    h.start(config);
    std::map<int, int> count;
    while (h.engine.running()) {
        ++count[h.engine.targetNote()];
        h.listen();
        h.engine.judge(h.target());
        h.engine.tick();
    }
    EXPECT_EQ(count.size(), 4u);
    EXPECT_EQ(count[41], 3 * count[40]);
    EXPECT_EQ(count[40], count[42]);
    EXPECT_EQ(count[40], count[43]);
}

// A drill of given targets asks them in their order and ends after them, or after the session's
// length when that is shorter.
TEST(TrainingEngine, AnOrderIsAskedAsGivenAndEndsTheDrill)
{
    const struct {
        int notesPerSession;
        std::vector<std::int32_t> order;
        std::vector<int> asked;
    } cases[] = {
        {20, {43, 40, 43, 41}, {43, 40, 43, 41}},
        {2, {43, 40, 43, 41}, {43, 40}},
    };
    for (const auto& c : cases) {
        Harness h(c.notesPerSession);
        TrainingConfig config = configFor(lowStringSelection(3));
        config.order = c.order;
        h.start(config);
        EXPECT_EQ(h.engine.notesPerSession(), static_cast<int>(c.asked.size()));
        std::vector<int> asked;
        while (h.engine.running()) {
            asked.push_back(h.engine.targetNote());
            h.listen();
            h.engine.judge(h.target());
            h.engine.tick();
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(h.events.back(),
                  "finished " + std::to_string(c.asked.size()) + "/" + std::to_string(c.asked.size()));
    }
}

// The length is the drill's own: each start takes it from its config, whatever the one before asked.
TEST(TrainingEngine, EachDrillEndsAfterItsConfigsLength)
{
    Harness h;
    for (const int length : {2, 5, 1}) {
        TrainingConfig config = configFor(lowStringSelection(3));
        config.notesPerSession = length;
        h.engine.start(config);
        EXPECT_EQ(h.engine.notesPerSession(), length);
        int asked = 0;
        while (h.engine.running() && asked <= length) {
            ++asked;
            h.listen();
            h.engine.judge(h.target());
            h.engine.tick();
        }
        EXPECT_EQ(asked, length);
        EXPECT_EQ(h.events.back(), "finished " + std::to_string(length) + "/" + std::to_string(length));
    }
}

// The selection holds strings and frets; the drill asks what they sound in the config's tuning.
TEST(TrainingEngine, ADrillAsksTheNotesOfItsTuning)
{
    Harness h(8);
    TrainingConfig config = configFor(lowStringSelection(2));
    config.tuning = *theory::parseTuning("drop-d");
    h.start(config);
    std::set<int> asked;
    while (h.engine.running()) {
        asked.insert(h.engine.targetNote());
        EXPECT_EQ(h.engine.targetName(), midiNoteName(h.engine.targetNote()));
        h.listen();
        h.engine.judge(h.target());
        h.engine.tick();
    }
    EXPECT_EQ(asked, (std::set<int>{38, 39, 40})) << "D2, D#2 and E2 on the low string";
}

// A drill in drop D hears its open sixth string with either detector.
TEST(TrainingEngine, ADropDDrillHearsTheOpenD)
{
    test::RenderedGuitar guitar(44100);
    const auto pluck = guitar.note(38, 1.5, 0.3);
    for (const DetectorKind kind : {DetectorKind::Fast, DetectorKind::Standard}) {
        SCOPED_TRACE(std::string(detectorKindText(kind)));
        Harness h;
        TrainingConfig config = configFor(lowStringSelection(0));
        config.tuning = *theory::parseTuning("drop-d");
        config.detector = kind;
        h.engine.start(config);
        ASSERT_EQ(h.engine.targetNote(), 38);
        h.listen();
        h.events.clear();
        for (std::size_t at = 0; at + 2205 <= pluck.size(); at += 2205) {
            for (std::size_t block = 0; block < 2205; block += 441)
                h.engine.capture(pluck.data() + at + block, 441);
            h.engine.tick();
        }
        EXPECT_NE(std::find(h.events.begin(), h.events.end(), "correct"), h.events.end());
        EXPECT_TRUE(std::none_of(h.events.begin(), h.events.end(),
                                 [](const std::string& event) { return event.starts_with("wrong"); }));
    }
}

TEST(TrainingEngine, ASelectionWithoutNotesStartsNothing)
{
    Harness h;
    NoteSelection empty = lowStringSelection(3);
    empty.strings.fill(false);
    h.start(configFor(empty));
    EXPECT_FALSE(h.engine.running());
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Idle);
    EXPECT_TRUE(h.events.empty());
}

TEST(TrainingEngine, AWrongNoteKeepsTheTargetAndTheRightOneCountsButNotAsFirstTry)
{
    Harness h;
    h.start(configFor(lowStringSelection(3)));
    h.listen();
    const std::string target = h.engine.targetName();
    const DetectedNote played = h.target();
    h.events.clear();

    h.engine.judge(h.otherThanTarget());
    EXPECT_EQ(h.events, (std::vector<std::string>{"wrong " + midiNoteName(h.otherThanTarget().midi)}));
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Listen);
    EXPECT_EQ(h.engine.targetName(), target);

    h.events.clear();
    h.engine.judge(played);
    EXPECT_EQ(h.events, (std::vector<std::string>{"correct"}));
    EXPECT_EQ(h.engine.answered(), 1);
    EXPECT_EQ(h.engine.firstTryCorrect(), 0);
    EXPECT_EQ(h.engine.streak(), 0);
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Correct);

    // The same tick that sees Correct deals the next target, never the one just found.
    h.events.clear();
    h.engine.tick();
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Prompt);
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_NE(h.engine.targetName(), target);

    h.listen();
    h.engine.judge(h.target());
    EXPECT_EQ(h.engine.firstTryCorrect(), 1);
    EXPECT_EQ(h.engine.streak(), 1);
    EXPECT_EQ(h.engine.answered(), 2);
}

// A note is judged by its number: the target's MIDI note is right however far off its pitch was
// played, and any other note is wrong, its octave above or below too.
TEST(TrainingEngine, ANoteIsJudgedByItsMidiNumberWhateverItsCents)
{
    const struct {
        int offset_semitones;
        float cents;
        bool correct;
    } cases[] = {
        {0, 0.0f, true},   {0, 49.0f, true},   {0, -49.0f, true},  {0, 30.0f, true},
        {12, 0.0f, false}, {-12, 0.0f, false}, {1, -49.0f, false}, {-1, 49.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset_semitones << " semitones, " << c.cents << " cents");
        Harness h;
        h.start(configFor(lowStringSelection(3)));
        h.listen();
        h.events.clear();
        h.engine.judge(heardNote(h.engine.targetNote() + c.offset_semitones, c.cents));
        EXPECT_EQ(h.events.back() == "correct", c.correct);
        EXPECT_EQ(h.engine.answered(), c.correct ? 1 : 0);
    }
}

TEST(TrainingEngine, TheLastAnswerFinishesTheSessionInTheSameJudgement)
{
    struct Case {
        bool wrongFirst;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {false, {"correct", "finished 1/1"}},
        {true, {"correct", "finished 0/1"}},
    };
    for (const auto& c : cases) {
        Harness h(1);
        h.start(configFor(lowStringSelection(3)));
        h.listen();
        if (c.wrongFirst) {
            h.engine.judge(h.otherThanTarget());
        }
        h.events.clear();
        h.engine.judge(h.target());
        EXPECT_EQ(h.events, c.events);
        EXPECT_FALSE(h.engine.running());
        EXPECT_EQ(h.engine.phase(), TrainingPhase::Idle);
        h.engine.tick(); // nothing more is dealt
        EXPECT_EQ(h.events.size(), c.events.size());
    }
}

TEST(TrainingEngine, PausedTimeCountsNeitherAsResponseTimeNorAsSessionTime)
{
    Harness h(1);
    h.start(configFor(lowStringSelection(3)));
    h.listen();
    h.now += 2s;
    h.engine.togglePause();
    EXPECT_TRUE(h.engine.paused());
    h.now += 10s;
    h.engine.tick(); // does nothing while paused
    EXPECT_EQ(h.engine.phase(), TrainingPhase::Listen);
    h.engine.togglePause();
    EXPECT_FALSE(h.engine.paused());
    h.now += 1s;
    const DrillStep last = h.engine.judge(h.target());
    EXPECT_DOUBLE_EQ(h.engine.responseSecondsTotal(), 3.0);
    EXPECT_DOUBLE_EQ(h.engine.sessionSeconds(), 3.0);
    ASSERT_TRUE(last.found && last.finished);
    EXPECT_DOUBLE_EQ(last.found->response_s, 3.0);
    EXPECT_DOUBLE_EQ(last.finished->session_s, 3.0);
    EXPECT_EQ(last.at - last.found->target.shownAt, 13s) << "the clock's own times, pause and all";
}

// Each call that judged or dealt hands back one step, and raises the same step once; a call that
// decided nothing raises nothing. A whole two-note drill, step by step.
TEST(TrainingEngine, EachCallHandsBackOneStepAndRaisesItOnce)
{
    Harness h;
    std::vector<DrillStep> raised;
    h.engine.stepped = [&](const DrillStep& step) { raised.push_back(step); };
    const auto call = [&](const std::function<DrillStep()>& what) {
        const std::size_t before = raised.size();
        const DrillStep step = what();
        EXPECT_EQ(raised.size(), before + (step.happened() ? 1 : 0));
        if (step.happened() && raised.size() > before) {
            EXPECT_EQ(eventsOf(raised.back()), eventsOf(step));
            EXPECT_EQ(raised.back().at, step.at);
        }
        return step;
    };
    const auto score = [](const DrillStep& step) {
        return std::vector<int>{step.score.firstTryCorrect, step.score.answered, step.score.streak};
    };
    TrainingConfig config = configFor(lowStringSelection(3));
    config.notesPerSession = 2;
    h.now += 5s;
    const auto startedAt = h.now;

    const DrillStep first = call([&] { return h.engine.start(config); });
    ASSERT_TRUE(first.shown);
    EXPECT_EQ(first.shown->midiNote, h.engine.targetNote());
    EXPECT_EQ(first.shown->stringIndex, -1);
    EXPECT_EQ(first.shown->shownAt, startedAt);
    EXPECT_EQ(first.verdict, DrillStep::Verdict::None);
    EXPECT_EQ(score(first), (std::vector<int>{0, 0, 0}));

    EXPECT_FALSE(call([&] { return h.engine.tick(); }).happened()) << "the prompt becomes listening";

    h.now += 1s;
    const DrillStep wrong = call([&] { return h.engine.judge(h.otherThanTarget()); });
    EXPECT_EQ(wrong.verdict, DrillStep::Verdict::Wrong);
    ASSERT_TRUE(wrong.heard);
    EXPECT_EQ(wrong.heard->midi, h.otherThanTarget().midi);
    EXPECT_FALSE(wrong.found || wrong.shown || wrong.finished);

    h.now += 2s;
    const int target = h.engine.targetNote();
    const DrillStep found = call([&] { return h.engine.judge(h.target()); });
    EXPECT_EQ(found.verdict, DrillStep::Verdict::Correct);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.found->target.midiNote, target);
    EXPECT_EQ(found.found->target.shownAt, startedAt);
    EXPECT_EQ(found.at, startedAt + 3s);
    EXPECT_FALSE(found.found->firstTry);
    EXPECT_EQ(found.found->wrongNotes, std::vector<std::int32_t>{h.otherThanTarget().midi});
    EXPECT_DOUBLE_EQ(found.found->response_s, 3.0);
    EXPECT_FALSE(found.shown) << "a judgement alone deals nothing";
    EXPECT_EQ(score(found), (std::vector<int>{0, 1, 0}));

    h.now += 100ms;
    const DrillStep next = call([&] { return h.engine.tick(); });
    ASSERT_TRUE(next.shown);
    EXPECT_NE(next.shown->midiNote, target);
    EXPECT_EQ(next.shown->shownAt, h.now);
    EXPECT_EQ(next.verdict, DrillStep::Verdict::None);

    h.listen();
    h.now += 1500ms;
    const DrillStep last = call([&] { return h.engine.judge(h.target()); });
    ASSERT_TRUE(last.found && last.finished);
    EXPECT_TRUE(last.found->firstTry);
    EXPECT_EQ(score(last), (std::vector<int>{1, 2, 1}));
    EXPECT_DOUBLE_EQ(last.finished->session_s, 4.6);
    EXPECT_DOUBLE_EQ(last.finished->meanResponse_s, (3.0 + 1.5) / 2);

    EXPECT_FALSE(call([&] { return h.engine.tick(); }).happened()) << "nothing after the end";
}

// Silence, a burst of white noise at the given amplitude, silence: an onset without a pitch.
std::vector<float> noiseBurst(float amplitude)
{
    constexpr std::size_t kSilence = 22050;
    constexpr std::size_t kBurst = 3528; // 80 ms
    std::vector<float> samples(2 * kSilence + kBurst, 0.0f);
    unsigned state = 2024;
    for (std::size_t i = kSilence; i < kSilence + kBurst; ++i) {
        state = state * 1664525u + 1013904223u;
        samples[i] = amplitude * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
    }
    return samples;
}

// A pluck the detector gave up on is a step of its own, with the loudest peak since it began, so
// the page can tell one too quiet from one not clear; it judges nothing.
TEST(TrainingEngine, APluckNamedAsNoNoteIsAnUnclearStepWithItsPeak)
{
    const struct {
        float amplitude;
        float lowestPeak;
        float highestPeak;
    } cases[] = {{0.5f, 0.3f, 0.5f}, {0.01f, 0.001f, 0.01f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amplitude);
        Harness h;
        h.start(configFor(lowStringSelection(3)));
        h.listen();
        const std::vector<float> samples = noiseBurst(c.amplitude);
        std::vector<DrillStep> unclear;
        for (std::size_t at = 0; at + 2205 <= samples.size(); at += 2205) {
            h.engine.capture(samples.data() + at, 2205);
            const DrillStep step = h.engine.tick();
            if (step.verdict == DrillStep::Verdict::UnclearPluck) {
                unclear.push_back(step);
            }
        }
        ASSERT_EQ(unclear.size(), 1u);
        EXPECT_GE(unclear.front().unclearPeak, c.lowestPeak);
        EXPECT_LE(unclear.front().unclearPeak, c.highestPeak);
        EXPECT_FALSE(unclear.front().heard || unclear.front().found || unclear.front().shown);
        EXPECT_EQ(h.engine.answered(), 0);
        EXPECT_EQ(h.events, (std::vector<std::string>{"target " + h.engine.targetName(), "unclear"}));
    }
}

TEST(TrainingEngine, AFoundTargetTellsTheNamesHeardBeforeItAndItsOwnResponseTime)
{
    Harness h;
    h.start(configFor(lowStringSelection(3)));
    h.listen();
    EXPECT_TRUE(h.engine.firstTry());
    h.engine.judge(heardNote(48));
    h.now += 2s;
    h.engine.judge(heardNote(51));
    h.engine.togglePause();
    h.now += 10s;
    h.engine.togglePause();
    h.now += 1s;
    const std::optional<DrillStep::Found> found = h.engine.judge(h.target()).found;
    ASSERT_TRUE(found);
    EXPECT_EQ(found->wrongNotes, (std::vector<std::int32_t>{48, 51}));
    EXPECT_FALSE(found->firstTry);
    EXPECT_DOUBLE_EQ(found->response_s, 3.0);
    EXPECT_DOUBLE_EQ(h.engine.lastResponseSeconds(), 3.0);

    h.engine.tick();
    EXPECT_TRUE(h.engine.wrongNotes().empty()) << "the next target starts afresh";
    EXPECT_TRUE(h.engine.firstTry());
    h.listen();
    h.now += 500ms;
    const std::optional<DrillStep::Found> next = h.engine.judge(h.target()).found;
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->wrongNotes.empty());
    EXPECT_TRUE(next->firstTry);
    EXPECT_DOUBLE_EQ(next->response_s, 0.5);
}

TEST(TrainingEngine, PauseOnlyAppliesToARunningSession)
{
    Harness h;
    h.engine.togglePause();
    EXPECT_FALSE(h.engine.paused());
    h.start(configFor(lowStringSelection(3)));
    h.engine.togglePause();
    h.engine.stop();
    EXPECT_FALSE(h.engine.paused());
}

TEST(TrainingEngine, CaptureMeasuresPeaksPer256SamplesAcrossCallbacksAndQueuesOnlyWhileRunningUnpaused)
{
    Harness h;
    // Three blocks: peaks 0.5 (from a negative sample), 0.25 and 1, fed in pieces of 100.
    std::vector<float> samples(3 * 256, 0.0f);
    samples[10] = -0.5f;
    samples[300] = 0.25f;
    samples[767] = 1.0f;
    for (std::size_t offset = 0; offset < samples.size(); offset += 100) {
        const auto count = std::min<std::size_t>(100, samples.size() - offset);
        h.engine.capture(samples.data() + offset, static_cast<std::int32_t>(count));
    }
    EXPECT_EQ(h.engine.peakCount(), 3);
    EXPECT_EQ(h.engine.latestPeaks(6), (std::vector<float>{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(h.engine.latestPeaks(2), (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(h.engine.sampleRing().available(), 0) << "nothing is queued without a session";

    h.start(configFor(lowStringSelection(3)));
    h.engine.capture(samples.data(), 512);
    EXPECT_EQ(h.engine.sampleRing().available(), 512);
    h.engine.togglePause();
    h.engine.capture(samples.data(), 512);
    EXPECT_EQ(h.engine.sampleRing().available(), 512);
    // Resuming discards what waited from before the pause.
    h.engine.togglePause();
    EXPECT_EQ(h.engine.sampleRing().available(), 0);
}

// The tuner listens only while no drill runs: what it queued is taken once, and a drill that
// starts takes the ring over and ends the listening.
TEST(TrainingEngine, ListeningQueuesTheInputForTheTunerUntilADrillStarts)
{
    Harness h;
    const std::vector<float> block(512, 0.25f);
    std::vector<float> taken{1.0f};
    h.engine.capture(block.data(), 512);
    h.engine.takeListened(taken);
    EXPECT_TRUE(taken.empty()) << "nothing is queued before listening";

    ASSERT_TRUE(h.engine.startListening());
    h.engine.capture(block.data(), 512);
    h.engine.capture(block.data(), 512);
    h.engine.takeListened(taken);
    EXPECT_EQ(taken, std::vector<float>(1024, 0.25f));
    h.engine.takeListened(taken);
    EXPECT_TRUE(taken.empty()) << "taken once";

    h.engine.capture(block.data(), 512);
    h.engine.start(configFor(lowStringSelection(3)));
    EXPECT_FALSE(h.engine.listening());
    EXPECT_EQ(h.engine.sampleRing().available(), 0) << "the drill hears nothing the tuner queued";
    EXPECT_FALSE(h.engine.startListening()) << "not while a drill runs";

    h.engine.stop();
    ASSERT_TRUE(h.engine.startListening());
    h.engine.stopListening();
    h.engine.capture(block.data(), 512);
    h.engine.takeListened(taken);
    EXPECT_TRUE(taken.empty()) << "stopped";
}

// A faulty driver, plugin or JACK client can hand over a broken sample: the meter and the
// detector get silence for a non-finite one and full scale, plus headroom, for an absurd one.
TEST(TrainingEngine, CaptureCleansBrokenSamplesBeforeTheMeterAndTheDetector)
{
    Harness h;
    h.start(configFor(lowStringSelection(3)));
    std::vector<float> samples(256, 0.0f);
    samples[1] = std::numeric_limits<float>::quiet_NaN();
    samples[2] = std::numeric_limits<float>::infinity();
    samples[3] = -1e30f;
    samples[4] = 0.5f;
    h.engine.capture(samples.data(), 256);
    EXPECT_EQ(h.engine.latestPeaks(1), (std::vector<float>{kSampleLimit}));

    std::vector<float> queued(256);
    auto& ring = const_cast<SampleRingBuffer&>(h.engine.sampleRing());
    ASSERT_EQ(ring.available(), 256);
    ring.read(queued.data(), 256);
    EXPECT_EQ(std::vector<float>(queued.begin(), queued.begin() + 6),
              (std::vector<float>{0.0f, 0.0f, 0.0f, -kSampleLimit, 0.5f, 0.0f}));
}

// What rings when a drill resumes was plucked before the pause or during it: it is no answer.
// The next pluck is.
TEST(TrainingEngine, ANoteStillRingingWhenTheDrillResumesIsNotTakenAsAnAnswer)
{
    test::RenderedGuitar guitar(44100);
    const std::vector<float> silence(2205, 0.0f);
    const auto pluck = guitar.note(40, 1.5, 0.0);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        // Ticks of the pluck heard before the pause: none (plucked while paused), or two, so the
        // standard detector is collecting when the pause comes and the fast one may have named it.
        for (const std::size_t ticksBefore : {0u, 2u}) {
            SCOPED_TRACE(testing::Message() << detectorKindText(kind) << ", " << ticksBefore << " ticks before");
            Harness h;
            TrainingConfig config = configFor(lowStringSelection(0));
            config.detector = kind;
            h.start(config);
            h.listen();
            const auto tick = [&h](const float* samples) {
                for (std::size_t block = 0; block < 2205; block += 441)
                    h.engine.capture(samples + block, 441);
                h.engine.tick();
            };
            for (int i = 0; i < 10; ++i)
                tick(silence.data());
            std::size_t at = 0;
            for (; at < ticksBefore * 2205; at += 2205)
                tick(pluck.data() + at);
            h.engine.togglePause();
            tick(pluck.data() + at);
            at += 2205;
            h.engine.togglePause();
            h.events.clear();
            for (; at + 2205 <= pluck.size(); at += 2205)
                tick(pluck.data() + at);
            EXPECT_TRUE(h.events.empty());

            for (at = 0; at + 2205 <= pluck.size(); at += 2205)
                tick(pluck.data() + at);
            EXPECT_NE(std::find(h.events.begin(), h.events.end(), "correct"), h.events.end());
        }
    }
}

namespace {

constexpr std::size_t kTickSamples = 2205; // 50 ms at 44.1 kHz

// A drill fed tick by tick, with a detector of the same kind beside it that hears the same
// samples, so a test can see what the engine's own detector named and from which onset.
struct FedDrill {
    FedDrill(DetectorKind kind, std::vector<std::int32_t> order)
        : twin(makeNoteNamer(kind, 44100.0f, DetectionConfig{}))
    {
        TrainingConfig config = configFor(lowStringSelection(5));
        config.detector = kind;
        config.order = std::move(order);
        h.start(config);
        h.listen();
    }

    // One tick's samples (or none) into the engine, in callback-sized blocks, and the twin; then
    // the tick.
    void tick(const float* samples, std::size_t count = kTickSamples)
    {
        for (std::size_t block = 0; block < count; block += 441)
            h.engine.capture(samples + block, 441);
        twinRing.write(samples, count);
        if (twin->update(twinRing) && twin->state() == DetectorState::NoteDetected)
            named.push_back(twin->note());
        h.engine.tick();
    }

    // Ticks through samples from `from` on, `count` ticks or to their end.
    std::size_t play(const std::vector<float>& samples, std::size_t from, std::size_t count = SIZE_MAX)
    {
        for (; from + kTickSamples <= samples.size() && count > 0; from += kTickSamples, --count)
            tick(samples.data() + from);
        return from;
    }

    Harness h;
    SampleRingBuffer twinRing;
    std::unique_ptr<NoteNamer> twin;
    std::vector<DetectedNote> named;
};

} // namespace

// A note plucked just before the target appeared and named after it (a late name, or a second
// one, of the note before) is drained: neither right nor wrong, whether it is the new target's
// note or not. A pluck after the target, with that note still ringing, is judged.
TEST(TrainingEngine, ANotePluckedBeforeTheTargetAppearedAnswersNothing)
{
    constexpr int kTarget = 45; // A2, asked after E2
    constexpr int kOther = 43;  // G2
    const struct {
        int ringing;
        int answer;
        std::vector<std::string> judged;
    } cases[] = {
        {kTarget, kOther, {"wrong G2"}},
        {kOther, kTarget, {"correct", "finished 2/2"}},
    };
    test::RenderedGuitar guitar(44100);
    const std::vector<float> silence(kTickSamples, 0.0f);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << detectorKindText(kind) << ", " << midiNoteName(c.ringing) << " ringing");
            // The ringing pluck starts 25 ms before the end of the first tick; the answer 1.2 s later.
            const auto passage = guitar.sequence({{.midiNote = c.ringing, .start_s = 0.025, .hold_s = 2.0},
                                                  {.midiNote = c.answer, .start_s = 1.225, .hold_s = 1.0}},
                                                 2.5);
            FedDrill drill(kind, {40, kTarget});
            for (int i = 0; i < 10; ++i)
                drill.tick(silence.data());
            std::size_t at = drill.play(passage, 0, 1);
            ASSERT_TRUE(drill.named.empty()) << "named before the target changed";
            // E2 is found; the next tick shows A2 without a sample more.
            drill.h.engine.judge(drill.h.target());
            drill.tick(nullptr, 0);
            ASSERT_EQ(drill.h.engine.targetNote(), kTarget);
            const std::uint64_t shownAt = drill.twin->samplesTaken() + drill.twinRing.available();

            drill.h.events.clear();
            at = drill.play(passage, at, static_cast<std::size_t>(1.2 * 44100) / kTickSamples - 1);
            ASSERT_FALSE(drill.named.empty());
            EXPECT_EQ(drill.named.front().midi, c.ringing);
            EXPECT_LT(drill.named.front().onsetSample, shownAt) << "the pluck came before the target";
            EXPECT_TRUE(drill.h.events.empty()) << "the ringing note is no answer";

            drill.play(passage, at);
            const std::size_t firstJudged = std::min<std::size_t>(c.judged.size(), drill.h.events.size());
            EXPECT_EQ(
                std::vector<std::string>(drill.h.events.begin(),
                                         drill.h.events.begin() + static_cast<std::ptrdiff_t>(firstJudged)),
                c.judged);
        }
    }
}

// A pluck from the first sample after the target appeared answers it, though a detector may place
// its onset a little before the pluck.
TEST(TrainingEngine, APluckFromTheFirstSampleAfterTheTargetAnswersIt)
{
    test::RenderedGuitar guitar(44100);
    const std::vector<float> silence(kTickSamples, 0.0f);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        for (const int note : {45, 50, 55}) {
            SCOPED_TRACE(testing::Message() << detectorKindText(kind) << ", " << midiNoteName(note));
            FedDrill drill(kind, {40, note});
            for (int i = 0; i < 10; ++i)
                drill.tick(silence.data());
            drill.h.engine.judge(drill.h.target());
            drill.tick(nullptr, 0);
            drill.tick(nullptr, 0);
            ASSERT_EQ(drill.h.engine.phase(), TrainingPhase::Listen);
            drill.h.events.clear();
            drill.play(guitar.note(note, 1.0, 0.0), 0);
            EXPECT_EQ(drill.h.events, (std::vector<std::string>{"correct", "finished 2/2"}));
        }
    }
}

// A string found right rings on for seconds, and may be heard again with an onset of its own (its
// chorus or reverb, a beat with the next note): while it may ring, a name of it is not judged
// wrong. Later it is, and the target is found as ever. (A fresh pluck stands in for the onset.)
TEST(TrainingEngine, AWrongNameOfANoteJustFoundIsNoAnswerWhileItMayRing)
{
    test::RenderedGuitar guitar(44100);
    const std::vector<float> silence(kTickSamples, 0.0f);
    const auto lowE = guitar.note(40, 2.5, 0.1);
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        SCOPED_TRACE(std::string(detectorKindText(kind)));
        FedDrill drill(kind, {40, 45});
        Harness& h = drill.h;
        for (int i = 0; i < 10; ++i)
            drill.tick(silence.data());
        drill.play(lowE, 0);
        ASSERT_EQ(h.engine.targetNote(), 45) << "E2 was found";

        const auto namedBefore = drill.named.size();
        h.events.clear();
        h.now += 3s;
        drill.play(lowE, 0);
        ASSERT_GT(drill.named.size(), namedBefore) << "E2 was heard again";
        EXPECT_TRUE(h.events.empty());

        h.now += 3s;
        drill.play(lowE, 0);
        EXPECT_EQ(h.events, (std::vector<std::string>{"wrong E2"}));
        h.events.clear();
        drill.play(guitar.note(45, 1.5, 0.1), 0);
        EXPECT_EQ(h.events, (std::vector<std::string>{"correct", "finished 1/2"}));
    }
}

TEST(TrainingEngine, TheHistoryKeepsTheNewest1024Peaks)
{
    Harness h;
    std::vector<float> block(256);
    for (int i = 1; i <= 1030; ++i) {
        // Dividing by a power of two keeps each value exact and distinct as a float, so the peaks
        // can be compared for equality. One nonzero sample per block sets its peak.
        block[0] = static_cast<float>(i) / 2048.0f;
        h.engine.capture(block.data(), 256);
    }
    // The count covers all peaks ever measured, while the history returns at most 1024, so the
    // first six of these 1030 are gone.
    EXPECT_EQ(h.engine.peakCount(), 1030);
    EXPECT_EQ(h.engine.latestPeaks(3), (std::vector<float>{1028 / 2048.0f, 1029 / 2048.0f, 1030 / 2048.0f}));
    EXPECT_EQ(h.engine.latestPeaks(2000).size(), 1024u);
}

TEST(TrainingEngine, TheReferenceNoteSoundsUntilFoundAndFallsSilentDuringAPause)
{
    Harness h(20, true);
    ASSERT_TRUE(h.synth.present());
    auto rendered = [&h] {
        std::vector<float> left(512, 0.0f), right(512, 0.0f);
        for (int i = 0; i < 4; ++i) {
            h.engine.renderReference(left.data(), right.data(), 512);
        }
        return std::max(peakOf(left), peakOf(right));
    };

    h.start(configFor(lowStringSelection(3), true));
    EXPECT_TRUE(h.engine.referenceSounding());
    EXPECT_GT(rendered(), 0.01f);

    h.engine.togglePause();
    EXPECT_EQ(rendered(), 0.0f);
    h.engine.togglePause();
    EXPECT_GT(rendered(), 0.01f);

    h.listen();
    h.engine.judge(h.target());
    EXPECT_FALSE(h.engine.referenceSounding());
    EXPECT_EQ(rendered(), 0.0f);
    h.engine.tick(); // the next target sounds again
    EXPECT_TRUE(h.engine.referenceSounding());
}

TEST(TrainingEngine, TheReferenceSoundsInEarModeOrWhenAskedAndReplayAddsAVoiceOnlyWhenUnpaused)
{
    struct Case {
        TrainingMode mode;
        bool playReferenceNote;
        bool sounds;
    };
    for (const Case c : {Case{TrainingMode::Fretboard, false, false},
                         Case{TrainingMode::Fretboard, true, true}, Case{TrainingMode::Ear, false, true}}) {
        Harness h(20, true);
        h.start(configFor(lowStringSelection(3), c.playReferenceNote, c.mode));
        EXPECT_EQ(h.engine.referenceSounding(), c.sounds) << "mode " << static_cast<int>(c.mode);
    }

    Harness h(20, true);
    h.start(configFor(lowStringSelection(3), false, TrainingMode::Ear));
    const auto voicesOf = [&h] { return h.synth.activeVoices(); };
    const int voices = voicesOf();
    ASSERT_GT(voices, 0);
    h.engine.togglePause();
    h.engine.replayReference();
    EXPECT_EQ(voicesOf(), voices);
    h.engine.togglePause();
    h.engine.replayReference();
    EXPECT_GT(voicesOf(), voices);
}

TEST(TrainingEngine, WithoutASynthesizerReferenceNotesAreSkipped)
{
    Harness h;
    h.start(configFor(lowStringSelection(3), true));
    EXPECT_FALSE(h.engine.referenceSounding());
    std::vector<float> left(512, 0.0f);
    h.engine.renderReference(left.data(), left.data(), 512);
    EXPECT_EQ(peakOf(left), 0.0f);
}

// Run under ThreadSanitizer: the audio side (capture, renderReference) against the main
// side (start, pause, replay, stop, meter reads) with no lock but the synth lock.
TEST(TrainingEngine, TheAudioSideRunsConcurrentlyWithTheMainThread)
{
    Harness h(1000, true);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> input(512, 0.1f), left(512), right(512);
        while (!done.load()) {
            h.engine.capture(input.data(), 512);
            h.engine.renderReference(left.data(), right.data(), 512);
        }
    });
    for (int round = 0; round < 50; ++round) {
        h.start(configFor(lowStringSelection(3), true));
        h.engine.togglePause();
        h.engine.togglePause();
        h.engine.replayReference();
        h.engine.tick();
        EXPECT_LE(h.engine.latestPeaks(6).size(), 6u);
        h.engine.stop();
    }
    done = true;
    audio.join();
    EXPECT_GT(h.engine.peakCount(), 0);
}
