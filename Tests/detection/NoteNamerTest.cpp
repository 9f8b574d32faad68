#include "detection/NoteNamer.h"

#include "support/RenderedGuitar.h"

#include <gtest/gtest.h>
#include <limits>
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
            names.push_back(detector.noteName());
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
