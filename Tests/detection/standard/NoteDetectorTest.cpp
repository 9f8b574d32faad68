#include "detection/standard/NoteDetector.h"

#include "support/RenderedGuitar.h"
#include "theory/Notes.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace detection;

namespace {

// Feeds samples in the chunks that 50 ms ticks bring and returns every accepted name.
std::vector<std::string> namesHeard(NoteDetector& detector, const std::vector<float>& samples, int sampleRate)
{
    SampleRingBuffer ring;
    const auto tick = static_cast<std::size_t>(sampleRate / 20);
    std::vector<std::string> names;
    for (std::size_t start = 0; start < samples.size(); start += tick) {
        ring.write(samples.data() + start, std::min(tick, samples.size() - start));
        if (detector.update(ring) && detector.state() == DetectorState::NoteDetected)
            names.push_back(theory::midiNoteName(detector.note().midi));
    }
    return names;
}

TEST(NoteDetector, NamesRenderedGuitarNotesAcrossTheFretboard)
{
    struct Case {
        int sampleRate;
        int program;
        int midiNote;
        const char* name;
    };
    // Drop D's low D, the low E, the open strings' region, and the top of the neck, where the
    // highest kernel bins count.
    const Case cases[] = {
        {44100, test::RenderedGuitar::kSteelGuitar, 38, "D2"},
        {44100, test::RenderedGuitar::kSteelGuitar, 40, "E2"},
        {48000, test::RenderedGuitar::kNylonGuitar, 38, "D2"},
        {48000, test::RenderedGuitar::kCleanGuitar, 39, "D#2"},
        {44100, test::RenderedGuitar::kNylonGuitar, 57, "A3"},
        {44100, test::RenderedGuitar::kCleanGuitar, 76, "E5"},
        {44100, test::RenderedGuitar::kSteelGuitar, 79, "G5"},
        {44100, test::RenderedGuitar::kJazzGuitar, 84, "C6"},
        {44100, test::RenderedGuitar::kNylonGuitar, 88, "E6"},
        {48000, test::RenderedGuitar::kJazzGuitar, 45, "A2"},
        {48000, test::RenderedGuitar::kSteelGuitar, 64, "E4"},
        {48000, test::RenderedGuitar::kCleanGuitar, 80, "G#5"},
        {48000, test::RenderedGuitar::kSteelGuitar, 88, "E6"},
    };
    for (int rate : {44100, 48000}) {
        NoteDetector detector(static_cast<float>(rate), DetectionConfig{});
        for (const Case& c : cases) {
            if (c.sampleRate != rate)
                continue;
            SCOPED_TRACE(testing::Message() << rate << " Hz, program " << c.program << ", " << c.name);
            test::RenderedGuitar guitar(rate, c.program);
            EXPECT_EQ(namesHeard(detector, guitar.note(c.midiNote, 1.5, 0.3), rate),
                      std::vector<std::string>{c.name});
        }
    }
}

// The onset floor follows the input's own level: a guitar at FluidSynth's default level
// (about -28 dBFS) or a laptop microphone's is heard as one at an interface's level is.
TEST(NoteDetector, NamesNotesAtQuietInputLevels)
{
    struct Case {
        int program;
        int midiNote;
        const char* name;
        int velocity;
    };
    const Case cases[] = {
        {test::RenderedGuitar::kSteelGuitar, 40, "E2", 100},
        {test::RenderedGuitar::kNylonGuitar, 50, "D3", 60},
        {test::RenderedGuitar::kCleanGuitar, 59, "B3", 110},
        {test::RenderedGuitar::kJazzGuitar, 69, "A4", 80},
        {test::RenderedGuitar::kSteelGuitar, 81, "A5", 100},
    };
    for (const double peak_dBFS : {-20.0, -30.0, -40.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << peak_dBFS << " dBFS, program " << c.program << ", " << c.name);
            test::RenderedGuitar guitar(44100, c.program);
            std::vector<float> samples = guitar.note(c.midiNote, 1.5, 0.3, c.velocity);
            test::scaleToPeak(samples, peak_dBFS);
            NoteDetector detector(44100, DetectionConfig{});
            EXPECT_EQ(namesHeard(detector, samples, 44100), std::vector<std::string>{c.name});
        }
    }
}

// However quiet the input, its own hiss is no pluck: silence and noise alone name nothing.
TEST(NoteDetector, NamesNothingInSilenceOrLowNoise)
{
    std::mt19937 random(11);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> white(20 * 44100);
    std::vector<float> pink(white.size());
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
    for (std::size_t i = 0; i < white.size(); ++i) {
        const float g = gauss(random);
        white[i] = g;
        b0 = 0.99765f * b0 + g * 0.0990460f;
        b1 = 0.96300f * b1 + g * 0.2965164f;
        b2 = 0.57000f * b2 + g * 1.0526913f;
        pink[i] = b0 + b1 + b2 + g * 0.1848f;
    }
    // Peaks of -40 and -60 dBFS: RMS about 12 dB lower.
    for (const double peak_dBFS : {-40.0, -60.0}) {
        for (std::vector<float>* noise : {&white, &pink}) {
            SCOPED_TRACE(testing::Message()
                         << peak_dBFS << " dBFS, " << (noise == &white ? "white" : "pink"));
            test::scaleToPeak(*noise, peak_dBFS);
            NoteDetector detector(44100, DetectionConfig{});
            EXPECT_EQ(namesHeard(detector, *noise, 44100), std::vector<std::string>{});
        }
    }
    // Digital silence, and noise that comes on after it (an input switched on).
    std::vector<float> silenceThenNoise(5 * 44100, 0.0f);
    silenceThenNoise.insert(silenceThenNoise.end(), white.begin(), white.end());
    for (const double peak_dBFS : {-20.0, -60.0}) {
        SCOPED_TRACE(testing::Message() << "after silence, " << peak_dBFS << " dBFS");
        test::scaleToPeak(silenceThenNoise, peak_dBFS);
        NoteDetector detector(44100, DetectionConfig{});
        EXPECT_EQ(namesHeard(detector, silenceThenNoise, 44100), std::vector<std::string>{});
    }
}

TEST(NoteDetector, ASecondPluckDuringCollectionRestartsItOnTheNewNote)
{
    test::RenderedGuitar guitar(44100);
    // The second pluck comes 0.3 s after the first, before the first could be named (0.5 s).
    const auto samples = guitar.sequence({{45, 0.3, 0.3}, {52, 0.6, 1.0}}, 1.8);
    NoteDetector detector(44100, DetectionConfig{});
    EXPECT_EQ(namesHeard(detector, samples, 44100), std::vector<std::string>{"E3"});
}

TEST(NoteDetector, WarmsUpListensAndKeepsTheLastName)
{
    NoteDetector detector(44100, DetectionConfig{});
    SampleRingBuffer ring;
    EXPECT_FALSE(detector.update(ring)); // empty ring: nothing happens
    EXPECT_EQ(detector.state(), DetectorState::WarmingUp);

    // Five frames (4608 samples) end the warm-up: the third tick of 2205 samples brings them.
    const std::vector<float> silence(2205, 0.0f);
    for (int tick = 0; tick < 2; ++tick) {
        ring.write(silence.data(), silence.size());
        EXPECT_FALSE(detector.update(ring));
    }
    ring.write(silence.data(), silence.size());
    EXPECT_TRUE(detector.update(ring));
    EXPECT_EQ(detector.state(), DetectorState::Listening);

    test::RenderedGuitar guitar(44100);
    EXPECT_EQ(namesHeard(detector, guitar.note(55, 1.2, 0.1), 44100), std::vector<std::string>{"G3"});
    for (int tick = 0; tick < 10; ++tick) {
        ring.write(silence.data(), silence.size());
        EXPECT_FALSE(detector.update(ring));
    }
    EXPECT_EQ(detector.state(), DetectorState::NoteDetected);
    EXPECT_EQ(theory::midiNoteName(detector.note().midi), "G3");
}

TEST(NoteDetector, ABacklogOfAWholeBufferStartsOverWithoutForgettingTheName)
{
    test::RenderedGuitar guitar(44100);
    NoteDetector detector(44100, DetectionConfig{});
    ASSERT_EQ(namesHeard(detector, guitar.note(64, 1.2, 0.3), 44100), std::vector<std::string>{"E4"});

    SampleRingBuffer ring;
    const std::vector<float> backlog(16384, 0.1f);
    ring.write(backlog.data(), backlog.size());
    EXPECT_FALSE(detector.update(ring));
    EXPECT_EQ(detector.state(), DetectorState::WarmingUp);
    EXPECT_EQ(ring.available(), 0);
    EXPECT_EQ(theory::midiNoteName(detector.note().midi), "E4");

    // One sample less is an ordinary tick.
    ring.write(backlog.data(), 16383);
    detector.update(ring);
    EXPECT_EQ(ring.available(), 0);
    EXPECT_NE(detector.state(), DetectorState::WarmingUp);
}

TEST(NoteDetector, AFrameOverlapOfTheWholeFrameStillMovesOn)
{
    // OverlapDenominator 1 would carry every sample over and never advance; each frame brings one.
    DetectionConfig config;
    config.overlapDenominator = 1;
    NoteDetector detector(44100, config);
    SampleRingBuffer ring;
    const std::vector<float> silence(2205, 0.0f);
    ring.write(silence.data(), silence.size());
    EXPECT_TRUE(detector.update(ring));
    EXPECT_EQ(detector.state(), DetectorState::Listening);
    EXPECT_EQ(ring.available(), 0);
}

TEST(NoteDetector, TheAttackSkipNeverSwallowsTheWholeBuffer)
{
    DetectionConfig config;
    config.samplesToSkipAfterOnset = 65536;
    EXPECT_EQ(NoteDetector(44100, config).samplesToSkipAfterOnset(), 16383u);
    config.samplesToSkipAfterOnset = 4096;
    EXPECT_EQ(NoteDetector(44100, config).samplesToSkipAfterOnset(), 4096u);
}

// The name of the note a spectrum gives, "" for none.
std::string nameFromSpectrum(const NoteDetector& detector, const std::vector<float>& spectrum)
{
    const auto note = detector.noteFromSpectrum(spectrum);
    return note ? theory::midiNoteName(note->midi) : "";
}

// A spectrum whose harmonic product is strongest at bin m, plus background in other bins.
std::vector<float> spectrumWithNote(std::uint32_t m, float background = 0.0f)
{
    std::vector<float> spectrum(81, 0.0f);
    spectrum[m] = 1.0f;
    spectrum[m + 12] = 1.0f;
    spectrum[m + 19] = 1.0f;
    spectrum[80] += background;
    return spectrum;
}

TEST(NoteDetector, NamesTheStrongestHarmonicProduct)
{
    const NoteDetector detector(44100, DetectionConfig{});
    struct Case {
        std::uint32_t bin;
        const char* name;
    };
    for (const Case& c : {Case{0, "D2"}, Case{2, "E2"}, Case{10, "C3"}, Case{22, "C4"}, Case{38, "E5"},
                          Case{41, "G5"}, Case{50, "E6"}})
        EXPECT_EQ(nameFromSpectrum(detector, spectrumWithNote(c.bin)), c.name) << c.bin;
    // Bins above E6 are beyond the fretboard: never named, even when strongest.
    EXPECT_EQ(nameFromSpectrum(detector, spectrumWithNote(61)), "");
    // Equal products: the lower bin wins.
    std::vector<float> tie = spectrumWithNote(7);
    tie[12] = tie[24] = tie[31] = 1.0f;
    EXPECT_EQ(nameFromSpectrum(detector, tie), "A2");
}

TEST(NoteDetector, RejectsSilenceAndNotesThatDoNotStandOut)
{
    const NoteDetector detector(44100, DetectionConfig{});
    EXPECT_EQ(nameFromSpectrum(detector, std::vector<float>(81, 0.0f)), "");
    // Harmonic share 3 / (3 + 7) is exactly the default threshold 0.3: accepted. The background
    // sits in bin 42, below the full-row bins, so it counts in the total.
    std::vector<float> spectrum = spectrumWithNote(2);
    spectrum[42] = 7.0f;
    EXPECT_EQ(nameFromSpectrum(detector, spectrum), "E2");
    spectrum[42] = 7.01f;
    EXPECT_EQ(nameFromSpectrum(detector, spectrum), "");
}

TEST(NoteDetector, AHighCandidateWinsOnlyWhenItClearlyDominates)
{
    const NoteDetector detector(44100, DetectionConfig{});
    ASSERT_EQ(detector.kernel().firstFullRowBin(), 58u);
    // Low candidate A2 (bin 7) with product 1; high candidate G5 (bin 41) with product p.
    const auto spectrumWith = [](float highProduct) {
        std::vector<float> spectrum = spectrumWithNote(7);
        const float factor = std::cbrt(highProduct);
        spectrum[41] = spectrum[53] = spectrum[60] = factor;
        return spectrum;
    };
    EXPECT_EQ(nameFromSpectrum(detector, spectrumWith(20.0f)), "A2");
    EXPECT_EQ(nameFromSpectrum(detector, spectrumWith(40.0f)), "G5");
}

} // namespace
