#include "detection/fast/FastNoteDetector.h"

#include "support/AllocationCounter.h"
#include "support/RenderedGuitar.h"
#include "theory/Notes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace detection;

namespace {

using Guitar = test::RenderedGuitar;

struct Heard {
    std::string name;
    double time_s; // end of the tick that named it
};

// Feeds samples in the chunks that 50 ms ticks bring, in 512-sample callback blocks as the
// audio thread writes them, and returns every name with the time of its tick.
std::vector<Heard> heard(NoteNamer& detector, const std::vector<float>& samples, int sampleRate)
{
    SampleRingBuffer ring;
    const auto tick = static_cast<std::size_t>(sampleRate / 20);
    std::vector<Heard> names;
    for (std::size_t start = 0; start < samples.size(); start += tick) {
        const std::size_t end = std::min(samples.size(), start + tick);
        for (std::size_t block = start; block < end; block += 512)
            ring.write(samples.data() + block, std::min<std::size_t>(512, end - block));
        if (detector.update(ring) && detector.state() == DetectorState::NoteDetected)
            names.push_back(
                {theory::midiNoteName(detector.note().midi), static_cast<double>(end) / sampleRate});
    }
    return names;
}

std::vector<std::string> namesIn(const std::vector<Heard>& heardNames)
{
    std::vector<std::string> names;
    for (const Heard& h : heardNames)
        names.push_back(h.name);
    return names;
}

// Gaussian noise of the given RMS; pink through Paul Kellet's economy filter.
std::vector<float> noise(std::size_t count, float rms, bool pink, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> samples(count);
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    double energy = 0.0;
    for (float& s : samples) {
        const float white = gauss(random);
        if (pink) {
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            s = b0 + b1 + b2 + white * 0.1848f;
        } else {
            s = white;
        }
        energy += static_cast<double>(s) * s;
    }
    const auto scale = static_cast<float>(rms / std::sqrt(energy / static_cast<double>(count)));
    for (float& s : samples)
        s *= scale;
    return samples;
}

float dbfs(double level_dB)
{
    return static_cast<float>(std::pow(10.0, level_dB / 20.0));
}

// A rendered passage and the names it must get, note by note; in white (or pink) noise that far
// below the passage's RMS when asked.
struct Passage {
    int sampleRate;
    int program;
    std::vector<Guitar::Pluck> plucks;
    std::vector<std::string> expected;
    std::optional<double> noiseSnr_dB = std::nullopt;
    bool pink = false;
};

void expectNamedNoteByNote(const std::vector<Passage>& passages)
{
    for (const Passage& passage : passages) {
        SCOPED_TRACE(testing::Message() << passage.sampleRate << " Hz, program " << passage.program);
        Guitar guitar(passage.sampleRate, passage.program);
        auto samples = guitar.sequence(passage.plucks, 1.6);
        if (passage.noiseSnr_dB) {
            double energy = 0.0;
            for (const float s : samples)
                energy += static_cast<double>(s) * s;
            const double rms = std::sqrt(energy / static_cast<double>(samples.size()));
            const auto hiss =
                noise(samples.size(), static_cast<float>(rms) * dbfs(-*passage.noiseSnr_dB), passage.pink, 3);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] += hiss[i];
        }
        FastNoteDetector detector(static_cast<float>(passage.sampleRate), DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, samples, passage.sampleRate)), passage.expected);
    }
}

TEST(FastNoteDetector, NamesRenderedGuitarNotesAcrossTheRangeLevelsAndPresetsOnceAndSoon)
{
    struct Case {
        int sampleRate;
        int program;
        int midiNote;
        const char* name;
        double peak_dBFS;
        int velocity;
    };
    // The range's ends and the open strings, every guitar program, soft to hard plucks, peaks
    // from an interface's level down to a laptop microphone's, and a rate above the usual two.
    const Case cases[] = {
        {44100, Guitar::kSteelGuitar, 40, "E2", -6, 100},
        {44100, Guitar::kNylonGuitar, 45, "A2", -20, 60},
        {44100, Guitar::kCleanGuitar, 50, "D3", -30, 110},
        {44100, Guitar::kJazzGuitar, 55, "G3", -40, 80},
        {44100, 28, 59, "B3", -20, 100},
        {44100, Guitar::kJazzGuitar, 64, "E4", -40, 40},
        {44100, Guitar::kNylonGuitar, 76, "E5", -30, 127},
        {44100, Guitar::kCleanGuitar, 88, "E6", -6, 90},
        {48000, Guitar::kCleanGuitar, 40, "E2", -40, 70},
        {48000, Guitar::kCleanGuitar, 52, "E3", -6, 50},
        {48000, 28, 69, "A4", -30, 100},
        {48000, Guitar::kNylonGuitar, 84, "C6", -20, 100},
        {48000, Guitar::kSteelGuitar, 88, "E6", -40, 120},
        {96000, Guitar::kSteelGuitar, 41, "F2", -20, 100},
        {96000, Guitar::kNylonGuitar, 79, "G5", -30, 100},
        // Samples with a strong partial an octave below the note (the body, an open string).
        {44100, Guitar::kSteelGuitar, 52, "E3", -6, 60},
        {48000, Guitar::kSteelGuitar, 63, "D#4", -20, 85},
        {44100, Guitar::kNylonGuitar, 67, "G4", -30, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, program " << c.program << ", " << c.name
                                        << " at " << c.peak_dBFS << " dBFS, velocity " << c.velocity);
        Guitar guitar(c.sampleRate, c.program);
        auto samples = guitar.note(c.midiNote, 1.8, 0.3, c.velocity);
        test::scaleToPeak(samples, c.peak_dBFS);
        FastNoteDetector detector(static_cast<float>(c.sampleRate), DetectionConfig{});
        const auto names = heard(detector, samples, c.sampleRate);
        ASSERT_EQ(namesIn(names), std::vector<std::string>{c.name});
        // Named in one of the first three ticks after the pluck.
        EXPECT_LT(names[0].time_s - 0.3, 0.15);
    }
}

TEST(FastNoteDetector, ASoftNoteIsNamedUnderTheNotesStillRingingBeforeIt)
{
    // A soft pluck right after a loud one, which is damped and dies away under it while the note
    // before still rings too.
    expectNamedNoteByNote({
        {48000,
         Guitar::kCleanGuitar,
         {{52, 0.3, 0.235, 60}, {53, 0.547, 0.222, 110}, {83, 0.781, 0.301, 35}},
         {"E3", "F3", "B5"}},
        {44100,
         Guitar::kJazzGuitar,
         {{85, 0.3, 0.223, 60}, {52, 0.535, 0.221, 127}, {80, 0.767, 0.204, 60}},
         {"C#6", "E3", "G#5"}},
        // A loud F2 under E3: the comb that takes out E3 weakens F2's 4th partial.
        {48000,
         28,
         {{40, 0.3, 0.225, 127}, {84, 0.537, 0.193, 60}, {52, 0.741, 0.239, 60}, {41, 0.992, 0.242, 127}},
         {"E2", "C6", "E3", "F2"}},
        // A soft F4 a twelfth above A#2: the comb that takes out A#2 takes it out too.
        {48000,
         Guitar::kSteelGuitar,
         {{83, 0.3, 0.206, 85}, {49, 0.517, 0.194, 127}, {46, 0.722, 0.203, 85}, {65, 0.935, 0.227, 35}},
         {"B5", "C#3", "A#2", "F4"}},
        // The stretch as heard finds the loud A3 again at first; the soft G3 under it is found
        // later in its window.
        {44100,
         Guitar::kNylonGuitar,
         {{52, 0.300, 0.239, 127},
          {59, 0.552, 0.254, 60},
          {54, 0.819, 0.269, 127},
          {57, 1.102, 0.293, 127},
          {55, 1.410, 0.268, 35}},
         {"E3", "B3", "F#3", "A3", "G3"}},
        // A loud D#4 under F#4: the comb that takes out F#4 colours D#4's partials unevenly, and
        // they read as D#3 unless the stretch is put back as it sounded before the comb.
        {44100,
         Guitar::kSteelGuitar,
         {{78, 0.3, 0.275, 60}, {61, 0.59, 0.217, 127}, {66, 0.818, 0.218, 110}, {63, 1.047, 0.204, 127}},
         {"F#5", "C#4", "F#4", "D#4"}},
    });
}

TEST(FastNoteDetector, ASoftNoteHiddenUnderARingingOneIsNamedWithoutAnOnsetOfItsOwn)
{
    // A soft pluck right after loud ones in noise: the notes still ringing and the noise hide its
    // attack, so it is found by looking under them.
    expectNamedNoteByNote({
        {48000,
         Guitar::kSteelGuitar,
         {{57, 0.300, 0.229, 110}, {40, 0.540, 0.235, 110}, {77, 0.787, 0.281, 35}},
         {"A3", "E2", "F5"},
         20.0},
        {44100,
         Guitar::kJazzGuitar,
         {{55, 0.300, 0.196, 85}, {41, 0.507, 0.212, 110}, {48, 0.730, 0.232, 35}},
         {"G3", "F2", "C3"},
         20.0},
        {44100,
         Guitar::kJazzGuitar,
         {{66, 0.300, 0.311, 127}, {57, 0.627, 0.255, 110}, {52, 0.896, 0.298, 35}},
         {"F#4", "A3", "E3"},
         20.0},
        // These two make an onset, but their partials do not rise over what rang before them.
        {48000,
         Guitar::kSteelGuitar,
         {{68, 0.300, 0.209, 85}, {43, 0.520, 0.299, 127}, {46, 0.835, 0.287, 60}},
         {"G#4", "G2", "A#2"},
         20.0},
        {44100,
         Guitar::kSteelGuitar,
         {{40, 0.300, 0.247, 127}, {63, 0.561, 0.294, 85}, {42, 0.871, 0.248, 35}},
         {"E2", "D#4", "F#2"},
         20.0},
    });
}

TEST(FastNoteDetector, AFaintNoteInNoiseIsNamedFromMoreOfItsPeriods)
{
    // A soft pluck after loud ones, its level near the noise's: the stretch after its attack is
    // not clear on the first tick, but grows clear over more of its periods.
    expectNamedNoteByNote({
        {48000,
         Guitar::kSteelGuitar,
         {{57, 0.300, 0.239, 110}, {43, 0.552, 0.253, 60}, {44, 0.818, 0.208, 35}},
         {"A3", "G2", "G#2"},
         20.0},
        {44100,
         Guitar::kSteelGuitar,
         {{68, 0.300, 0.218, 127}, {47, 0.530, 0.219, 60}, {65, 0.760, 0.195, 35}},
         {"G#4", "B2", "F4"},
         17.0},
        {44100,
         28,
         {{41, 0.300, 0.231, 127}, {57, 0.544, 0.287, 110}, {56, 0.846, 0.280, 35}},
         {"F2", "A3", "G#3"},
         20.0,
         true},
        {48000,
         Guitar::kCleanGuitar,
         {{71, 0.300, 0.233, 127}, {54, 0.545, 0.271, 110}, {61, 0.831, 0.231, 35}},
         {"B4", "F#3", "C#4"},
         17.0,
         true},
    });
}

TEST(FastNoteDetector, ASoftNoteIsJudgedByThePartialsTheCombLeavesIt)
{
    // A soft pluck in noise under a louder note a semitone off its octave: the comb that takes out
    // the louder note takes out the soft one's second partial too, which then cannot stand out
    // of the noise.
    const Guitar::Pluck soft{48, 0.702, 0.214, 35};
    expectNamedNoteByNote({
        {48000,
         Guitar::kSteelGuitar,
         {{43, 0.3, 0.2, 127}, {59, 0.5, 0.2, 110}, soft},
         {"G2", "B3", "C3"},
         20.0,
         true},
        {44100,
         Guitar::kCleanGuitar,
         {{43, 0.3, 0.2, 127}, {61, 0.5, 0.2, 110}, soft},
         {"G2", "C#4", "C3"},
         20.0,
         true},
        {48000,
         Guitar::kCleanGuitar,
         {{46, 0.3, 0.2, 127}, {64, 0.5, 0.2, 110}, {51, 0.702, 0.214, 35}},
         {"A#2", "E4", "D#3"},
         20.0,
         true},
        {44100,
         Guitar::kNylonGuitar,
         {{61, 0.3, 0.2, 127}, {79, 0.5, 0.2, 110}, {66, 0.702, 0.214, 35}},
         {"C#4", "G5", "F#4"},
         20.0},
    });
}

TEST(FastNoteDetector, ALowPluckUnderALouderHighNoteIsNamedFromPartialsTheCombWeakened)
{
    // The comb that takes out the loud high note weakens the low note's fundamental and
    // strengthens partials above it. The low pluck's onset does not rise over the high note, but
    // the comb's output stands far over what it left of the high note: what the comb weakened is
    // raised back before the period is measured. Lowering what it strengthened as well would
    // leave the fundamental of the short stretch after the attack to set the period alone, a
    // semitone sharp.
    const std::pair<int, int> highAndLow[] = {{63, 41}, {64, 42}, {64, 44}};
    for (const auto& [high, low] : highAndLow) {
        SCOPED_TRACE(testing::Message() << "high " << high << ", low " << low);
        Guitar guitar(44100, 28);
        const auto samples = guitar.sequence({{high, 0.3, 0.25, 127}, {low, 0.55, 0.25, 60}}, 1.4);
        FastNoteDetector detector(44100, DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, samples, 44100)),
                  (std::vector<std::string>{theory::midiNoteName(high), theory::midiNoteName(low)}));
    }
}

TEST(FastNoteDetector, ANoteIsNamedFromItsSettledStringNotItsAttack)
{
    // Passages from quick runs whose last note the first stretch after its attack reads an octave
    // or a twelfth too low: its partials have not found their balance yet.
    expectNamedNoteByNote({
        {44100,
         Guitar::kSteelGuitar,
         {{44, 0.3, 0.205, 110}, {76, 0.516, 0.196, 110}, {53, 0.722, 0.256, 110}},
         {"G#2", "E5", "F3"}},
        {44100, Guitar::kNylonGuitar, {{42, 0.3, 0.251, 127}, {76, 0.564, 0.305, 60}}, {"F#2", "E5"}},
    });
}

TEST(FastNoteDetector, AFastSequenceIsNamedNoteByNote)
{
    // Four notes a second, across the strings, loud and soft in turn, each damped by the next.
    const int notes[] = {40, 47, 52, 57, 64, 59, 55, 50, 45, 62, 67, 71, 76, 69};
    std::vector<Guitar::Pluck> plucks;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        plucks.push_back({notes[i], 0.3 + 0.25 * static_cast<double>(i), 0.24, i % 2 == 0 ? 110 : 60});
        expected.push_back(theory::midiNoteName(notes[i]));
    }
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        Guitar guitar(rate, Guitar::kCleanGuitar);
        FastNoteDetector detector(static_cast<float>(rate), DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, guitar.sequence(plucks, 4.5), rate)), expected);
    }
}

TEST(FastNoteDetector, AQuietPluckIsNamedAboveTheNoiseOfItsInput)
{
    struct Case {
        int program;
        int midiNote;
        const char* name;
        int velocity;
        double peak_dBFS;
        double noise_dBFS;
    };
    // A quiet input over faint hiss, and soft plucks in white noise about as loud as the note
    // itself or louder, whose partials still stand out of the noise in their few bins. The last
    // two rise too slowly for the change from one hop to the next to show over the noise.
    const Case cases[] = {
        {Guitar::kSteelGuitar, 57, "A3", 70, -40, -70}, {Guitar::kCleanGuitar, 57, "A3", 35, -20, -32},
        {Guitar::kJazzGuitar, 76, "E5", 35, -20, -28},  {Guitar::kJazzGuitar, 76, "E5", 35, -20, -24},
        {Guitar::kSteelGuitar, 45, "A2", 35, -20, -26}, {Guitar::kNylonGuitar, 64, "E4", 35, -20, -24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " at " << c.peak_dBFS << " dBFS in noise at " << c.noise_dBFS << " dBFS");
        Guitar guitar(48000, c.program);
        auto samples = guitar.note(c.midiNote, 1.8, 0.5, c.velocity);
        test::scaleToPeak(samples, c.peak_dBFS);
        const auto hiss = noise(samples.size(), dbfs(c.noise_dBFS), false, 7);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] += hiss[i];
        FastNoteDetector detector(48000, DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, samples, 48000)), std::vector<std::string>{c.name});
    }
}

TEST(FastNoteDetector, ASoftHighNoteIsNamedInPinkNoiseLouderThanItself)
{
    // Pink noise puts most of its power below these notes, where none of their partials lie.
    const std::pair<int, int> programAndNote[] = {
        {Guitar::kNylonGuitar, 72}, {Guitar::kSteelGuitar, 69}, {Guitar::kSteelGuitar, 83}};
    for (const auto& [program, midiNote] : programAndNote) {
        SCOPED_TRACE(testing::Message() << "program " << program << ", note " << midiNote);
        Guitar guitar(48000, program);
        auto samples = guitar.note(midiNote, 1.8, 0.5, 35);
        test::scaleToPeak(samples, -20);
        const auto hiss = noise(samples.size(), dbfs(-24), true, 1);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] += hiss[i];
        FastNoteDetector detector(48000, DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, samples, 48000)),
                  std::vector<std::string>{theory::midiNoteName(midiNote)});
    }
}

TEST(FastNoteDetector, SilenceAndNoiseAloneNameNothing)
{
    const int rate = 44100;
    const std::size_t tenSeconds = 10 * rate;
    const std::vector<std::vector<float>> inputs = {
        std::vector<float>(tenSeconds, 0.0f),
        noise(tenSeconds, dbfs(-40), false, 1),
        noise(tenSeconds, dbfs(-40), true, 2),
        noise(tenSeconds, dbfs(-20), true, 3),
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        FastNoteDetector detector(rate, DetectionConfig{});
        EXPECT_TRUE(heard(detector, inputs[i], rate).empty());
    }
}

TEST(FastNoteDetector, ANoteLeftRingingIsNamedOnce)
{
    struct Case {
        int sampleRate;
        int program;
        Guitar::Pluck pluck;
        const char* name;
    };
    // A long nylon note, and muted low notes whose colour changes twice in quick succession
    // while they ring.
    const Case cases[] = {
        {44100, Guitar::kNylonGuitar, {43, 0.3, 4.0, 100}, "G2"},
        {44100, 28, {40, 0.5, 1.0, 35}, "E2"},
        {48000, 28, {42, 0.5, 1.0, 60}, "F#2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, program " << c.program << ", " << c.name);
        Guitar guitar(c.sampleRate, c.program);
        FastNoteDetector detector(static_cast<float>(c.sampleRate), DetectionConfig{});
        EXPECT_EQ(namesIn(heard(detector, guitar.sequence({c.pluck}, c.pluck.start_s + c.pluck.hold_s + 1.5),
                                c.sampleRate)),
                  std::vector<std::string>{c.name});
    }
}

TEST(FastNoteDetector, ANoteFadingInNoiseIsNotNamedAgainAsAPitchInHarmonyWithIt)
{
    // A soft muted A#3 dying away in pink noise: in its tail the NSDF finds twice its period.
    Guitar guitar(44100, 28);
    auto samples = guitar.sequence({{58, 0.3, 1.0, 35}}, 2.5);
    const auto hiss = noise(samples.size(), dbfs(-40), true, 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] += hiss[i];
    FastNoteDetector detector(44100, DetectionConfig{});
    EXPECT_EQ(namesIn(heard(detector, samples, 44100)), std::vector<std::string>{"A#3"});
}

TEST(FastNoteDetector, ABacklogStartsOverOnFreshSamplesAndKeepsTheName)
{
    Guitar guitar(44100, Guitar::kCleanGuitar);
    const auto first = guitar.note(45, 1.0, 0.2);
    FastNoteDetector detector(44100, DetectionConfig{});
    ASSERT_EQ(namesIn(heard(detector, first, 44100)), std::vector<std::string>{"A2"});

    SampleRingBuffer ring;
    const std::vector<float> stall(44100, 0.0f);
    ring.write(stall.data(), stall.size());
    detector.update(ring);
    EXPECT_EQ(ring.available(), 0);
    EXPECT_EQ(detector.state(), DetectorState::Listening);
    EXPECT_EQ(theory::midiNoteName(detector.note().midi), "A2");
    EXPECT_EQ(namesIn(heard(detector, guitar.note(52, 1.0, 0.2), 44100)), std::vector<std::string>{"E3"});
}

TEST(FastNoteDetector, TicksAndAudioBlocksAllocateNothingAfterConstruction)
{
    Guitar guitar(48000, Guitar::kJazzGuitar);
    std::vector<Guitar::Pluck> plucks;
    for (int i = 0; i < 8; ++i)
        plucks.push_back({40 + 6 * i, 0.2 + 0.3 * i, 0.28, 100});
    const auto samples = guitar.sequence(plucks, 3.0);
    for (const std::size_t update : {std::size_t{2400}, std::size_t{512}}) {
        SCOPED_TRACE(testing::Message() << update << " samples an update");
        FastNoteDetector detector(48000, DetectionConfig{});
        SampleRingBuffer ring;
        const long before = test::allocationCount();
        int named = 0;
        for (std::size_t start = 0; start + update <= samples.size(); start += update) {
            ring.write(samples.data() + start, update);
            named += detector.update(ring) && detector.state() == DetectorState::NoteDetected ? 1 : 0;
        }
        EXPECT_EQ(test::allocationCount() - before, 0);
        EXPECT_EQ(named, 8);
    }
}

TEST(NoteNamer, MakesTheChosenDetectorAndSpellsItsKind)
{
    EXPECT_NE(dynamic_cast<FastNoteDetector*>(makeNoteNamer(DetectorKind::Fast, 44100, {}).get()), nullptr);
    EXPECT_EQ(dynamic_cast<FastNoteDetector*>(makeNoteNamer(DetectorKind::Standard, 44100, {}).get()),
              nullptr);
    EXPECT_EQ(parseDetectorKind("fast"), DetectorKind::Fast);
    EXPECT_EQ(parseDetectorKind("standard"), DetectorKind::Standard);
    EXPECT_EQ(parseDetectorKind("Fast"), std::nullopt);
    EXPECT_EQ(parseDetectorKind(""), std::nullopt);
    EXPECT_EQ(detectorKindText(DetectorKind::Fast), "fast");
}

} // namespace
