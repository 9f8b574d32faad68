#include "detection/NoteNamer.h"

#include "support/RenderedGuitar.h"
#include "theory/Notes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace detection;

namespace {

constexpr int kRate = 44100;

// Feeds samples in the chunks that 50 ms ticks bring, in 512-sample callback blocks, straight
// into the ring (no capture in front to clean them), and returns every accepted name.
std::vector<std::string> namesHeard(NoteNamer& detector, const std::vector<float>& samples)
{
    SampleRingBuffer ring;
    const std::size_t tick = kRate / 20;
    std::vector<std::string> names;
    for (std::size_t start = 0; start < samples.size(); start += tick) {
        const std::size_t end = std::min(samples.size(), start + tick);
        for (std::size_t block = start; block < end; block += 512)
            ring.write(samples.data() + block, std::min<std::size_t>(512, end - block));
        if (detector.update(ring) && detector.state() == DetectorState::NoteDetected)
            names.push_back(theory::midiNoteName(detector.note().midi));
    }
    return names;
}

} // namespace

// A faulty driver or plugin can hand over one broken sample; it may cost the pluck it lands in,
// never the notes after it.
TEST(NoteNamer, ANonFiniteOrAbsurdSampleCostsNoLaterNote)
{
    test::RenderedGuitar guitar(kRate);
    const std::vector<float> clean = guitar.sequence({{45, 1.0, 1.3, 100}, {50, 2.5, 1.3, 100}}, 4.0);
    const float faults[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e30f};
    for (const DetectorKind kind : {DetectorKind::Standard, DetectorKind::Fast}) {
        for (const float fault : faults) {
            SCOPED_TRACE(testing::Message() << detectorKindText(kind) << ", " << fault);
            std::vector<float> samples = clean;
            samples[static_cast<std::size_t>(0.4 * kRate)] = fault;
            const auto detector = makeNoteNamer(kind, kRate, DetectionConfig{});
            EXPECT_EQ(namesHeard(*detector, samples), (std::vector<std::string>{"A2", "D3"}));
        }
    }
}

namespace {

struct Heard {
    DetectedNote note;
    double named_s = 0.0; // the end of the update that named it
};

// Feeds samples as the program updates a detector of this kind: at every 512-sample block, or at
// every 50 ms tick; returns every note accepted, with when.
std::vector<Heard> notesHeard(DetectorKind kind, const std::vector<float>& samples)
{
    const auto detector = makeNoteNamer(kind, kRate, DetectionConfig{});
    SampleRingBuffer ring;
    const std::size_t step = updatesAtTheBlock(kind) ? 512 : kRate / 20;
    std::vector<Heard> heard;
    for (std::size_t start = 0; start < samples.size(); start += step) {
        const std::size_t end = std::min(samples.size(), start + step);
        for (std::size_t block = start; block < end; block += 512)
            ring.write(samples.data() + block, std::min<std::size_t>(512, end - block));
        if (detector->update(ring) && detector->state() == DetectorState::NoteDetected)
            heard.push_back({detector->note(), static_cast<double>(end) / kRate});
    }
    return heard;
}

// A plucked string's first eight partials, decaying, after lead_s of near silence.
std::vector<float> pluckedTone(float frequency_Hz, double lead_s, double duration_s)
{
    std::vector<float> samples(static_cast<std::size_t>(duration_s * kRate), 0.0f);
    const auto start = static_cast<std::size_t>(lead_s * kRate);
    for (std::size_t i = start; i < samples.size(); ++i) {
        const double t = static_cast<double>(i - start) / kRate;
        const double attack = std::min(1.0, t / 0.002);
        double sum = 0.0;
        for (int k = 1; k <= 8; ++k)
            sum +=
                std::sin(2.0 * std::numbers::pi * k * frequency_Hz * t) / k * std::exp(-t * (1.0 + 0.5 * k));
        samples[i] = static_cast<float>(0.25 * attack * sum);
    }
    return samples;
}

std::string kindText(DetectorKind kind)
{
    return std::string(detectorKindText(kind));
}

} // namespace

// What reaches the training engine is the note as numbers: the MIDI note, the frequency and the
// cents off it agree with each other and with what was plucked, and the onset is the pluck's.
TEST(NoteNamer, BothDetectorsHandOverTheNoteTheyHeardAsAValue)
{
    constexpr double kPluck_s = 0.523; // not on a tick
    // How far from the pluck each detector puts its onset: the fast one finds the attack in its
    // frames; the standard one gives where its collection starts, the look-back point before the
    // frame that reported the onset (or that tick's first sample, if later): never after the
    // attack, at most a look-back (2688 samples, 61 ms) before it.
    const struct {
        DetectorKind kind;
        double onsetEarliest_s;
        double onsetLatest_s;
    } detectors[] = {{DetectorKind::Fast, -0.005, 0.005}, {DetectorKind::Standard, -0.061, 0.0}};
    test::RenderedGuitar guitar(kRate);
    for (const auto& d : detectors) {
        for (const int midi : {40, 45, 57, 64, 76}) {
            SCOPED_TRACE(testing::Message() << kindText(d.kind) << ", MIDI " << midi);
            const std::vector<Heard> heard = notesHeard(d.kind, guitar.note(midi, 2.0, kPluck_s));
            ASSERT_EQ(heard.size(), 1u);
            const DetectedNote& note = heard[0].note;
            EXPECT_EQ(note.midi, midi);
            EXPECT_LE(std::abs(note.cents), 20.0f) << "TimGM6mb's guitars are in tune";
            EXPECT_NEAR(note.frequency_Hz, pitchOf_Hz(midi) * std::exp2(note.cents / 1200.0f), 0.01f);
            EXPECT_GT(note.confidence, 0.0f);
            EXPECT_LE(note.confidence, 1.0f);
            EXPECT_GE(note.onset_s - kPluck_s, d.onsetEarliest_s);
            EXPECT_LE(note.onset_s - kPluck_s, d.onsetLatest_s);
            EXPECT_DOUBLE_EQ(note.onset_s, static_cast<double>(note.onsetSample) / kRate);
            EXPECT_LT(note.onset_s, heard[0].named_s);
        }
    }
}

// The fast detector measures the period, so it tells how sharp or flat a string was; the standard
// one has one bin a semitone and gives the semitone's own pitch.
TEST(NoteNamer, ANoteOffPitchKeepsItsNumberAndTellsItsCents)
{
    const struct {
        int midi;
        float cents;
    } cases[] = {{45, 30.0f}, {45, -30.0f}, {52, 15.0f}, {64, -40.0f}};
    for (const auto& c : cases) {
        const std::vector<float> tone =
            pluckedTone(pitchOf_Hz(c.midi) * std::exp2(c.cents / 1200.0f), 0.5, 2.0);
        for (const DetectorKind kind : {DetectorKind::Fast, DetectorKind::Standard}) {
            SCOPED_TRACE(testing::Message()
                         << kindText(kind) << ", MIDI " << c.midi << " " << c.cents << " cents");
            const std::vector<Heard> heard = notesHeard(kind, tone);
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].note.midi, c.midi);
            EXPECT_NEAR(heard[0].note.cents, kind == DetectorKind::Fast ? c.cents : 0.0f, 5.0f);
        }
    }
}
