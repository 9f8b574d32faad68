#include "detection/standard/OnsetDetector.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

using namespace detection;

namespace {

constexpr float kFloor = 0.001f;

OnsetDetector makeDetector(std::uint64_t smoothingWindow, float offset = 10.0f, float floor = kFloor)
{
    return OnsetDetector(44100, 10, 8, floor, offset, smoothingWindow, 0.1f);
}

// A frame of a chord of three steady tones; amplitude 0 gives silence.
std::vector<float> chordFrame(float amplitude, std::size_t frameIndex)
{
    std::vector<float> frame(1024);
    for (std::size_t n = 0; n < frame.size(); ++n) {
        const double t = static_cast<double>(frameIndex * 896 + n) / 44100.0;
        double value = 0.0;
        for (double f : {196.0, 247.0, 294.0})
            value += std::sin(2.0 * std::numbers::pi * f * t);
        frame[n] = amplitude * static_cast<float>(value / 3.0);
    }
    return frame;
}

// Fills the rest of the frame and processes it.
bool processFrame(OnsetDetector& detector, const std::vector<float>& samples)
{
    SampleFrame& frame = detector.frame();
    const auto missing = frame.length() - frame.fill();
    frame.fill(samples.data() + (samples.size() - missing), missing);
    return detector.process();
}

// The MKL value between two frames against a floor, computed independently in double precision.
double referenceMkl(const std::vector<float>& previous, const std::vector<float>& current, double floor)
{
    const auto magnitudes = [](const std::vector<float>& x) {
        std::vector<double> result(512);
        for (std::size_t k = 0; k < 512; ++k) {
            std::complex<double> sum = 0.0;
            for (std::size_t n = 0; n < 1024; ++n) {
                const double w =
                    0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / 1023.0);
                sum +=
                    w * x[n] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * n) / 1024.0);
            }
            result[k] = std::abs(sum) / 512.0;
        }
        return result;
    };
    const auto before = magnitudes(previous);
    const auto after = magnitudes(current);
    double mkl = 0.0;
    for (std::size_t k = 0; k < 512; ++k)
        mkl += std::max(0.0, std::log2(std::max(floor, after[k]) / std::max(floor, before[k])));
    return mkl;
}

TEST(OnsetDetector, ProcessingAnUnfilledFrameFailsAndChangesNothing)
{
    OnsetDetector detector = makeDetector(5);
    const std::vector<float> samples(1023, 0.1f);
    detector.frame().fill(samples.data(), samples.size());
    try {
        detector.process();
        FAIL() << "an unfilled frame was processed";
    } catch (const std::underflow_error& e) {
        EXPECT_STREQ(e.what(), "Current frame has not been completely filled with samples");
    }
    EXPECT_EQ(detector.historyCount(), 0u);
    EXPECT_EQ(detector.frame().fill(), 1023u);
}

TEST(OnsetDetector, TheFirstFrameAfterStartOrResetIsNeverARise)
{
    OnsetDetector detector = makeDetector(1);
    EXPECT_FALSE(processFrame(detector, chordFrame(0.8f, 0)));
    EXPECT_EQ(detector.smoothedValue(), 0.0f);

    detector.reset();
    EXPECT_EQ(detector.historyCount(), 0u);
    EXPECT_EQ(detector.frame().fill(), 0u);
    EXPECT_FALSE(processFrame(detector, chordFrame(0.8f, 0)));
    EXPECT_EQ(detector.smoothedValue(), 0.0f);
}

TEST(OnsetDetector, MklCountsOnlyRisesAboveTheFloor)
{
    OnsetDetector detector = makeDetector(1);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> quiet(1024);
    std::vector<float> loud(1024);
    for (std::size_t n = 0; n < 1024; ++n) {
        quiet[n] = 0.2f * chordFrame(0.01f, 0)[n];
        loud[n] = chordFrame(0.5f, 0)[n] + noise(random);
    }
    processFrame(detector, quiet);
    detector.frame().clear();
    processFrame(detector, loud);
    EXPECT_NEAR(detector.smoothedValue(), referenceMkl(quiet, loud, detector.magnitudeFloor()), 0.05);

    // Everything falls from the loud frame to the quiet one: falls add nothing.
    detector.frame().clear();
    processFrame(detector, quiet);
    EXPECT_EQ(detector.smoothedValue(), 0.0f);

    // Silence on both sides stays below the floor: log2(1) everywhere.
    const std::vector<float> silence(1024, 0.0f);
    detector.frame().clear();
    processFrame(detector, silence);
    detector.frame().clear();
    processFrame(detector, silence);
    EXPECT_EQ(detector.smoothedValue(), 0.0f);
}

TEST(OnsetDetector, WarmUpReportsNothingAndPastMeanFollowsTheSmoothedValue)
{
    OnsetDetector detector = makeDetector(5, 0.0f);
    for (std::size_t frame = 0; frame < 4; ++frame) {
        // Alternating silence and chord would be onsets with offset 0 after the warm-up.
        EXPECT_FALSE(processFrame(detector, chordFrame(frame % 2 == 0 ? 0.0f : 0.8f, frame))) << frame;
        EXPECT_EQ(detector.historyCount(), frame + 1);
        EXPECT_EQ(detector.pastMean(), detector.smoothedValue());
    }
    EXPECT_GT(detector.smoothedValue(), 0.0f);
}

// A soft steady chord with two plucks of the same chord that decay smoothly, at frames 12 and 36.
std::vector<bool> onsetsOf(OnsetDetector& detector, float level = 1.0f)
{
    const std::size_t plucks[] = {12 * 896 + 700, 36 * 896 + 700};
    std::vector<bool> onsets;
    for (std::size_t index = 0; index < 48; ++index) {
        std::vector<float> frame = chordFrame(1.0f, index);
        for (std::size_t n = 0; n < frame.size(); ++n) {
            const std::size_t at = index * 896 + n;
            float envelope = 0.01f;
            for (std::size_t pluck : plucks)
                if (at >= pluck)
                    envelope += 0.5f * std::exp(-static_cast<float>(at - pluck) / 8820.0f);
            frame[n] *= level * envelope;
        }
        onsets.push_back(processFrame(detector, frame));
    }
    return onsets;
}

TEST(OnsetDetector, ReportsEachPluckOnceOnTheRisingEdge)
{
    for (std::uint64_t window : {1u, 5u}) {
        for (const float level : {1.0f, 0.01f}) {
            SCOPED_TRACE(testing::Message() << "smoothing window " << window << ", level " << level);
            // A low floor lets the chord's window leakage count too, so its rise is well above 5 x 10.
            // The floor follows the input's level: at -40 dB the plucks are heard alike.
            OnsetDetector detector = makeDetector(window, 10.0f, 1e-5f);
            const std::vector<bool> onsets = onsetsOf(detector, level);
            std::vector<std::size_t> at;
            for (std::size_t i = 0; i < onsets.size(); ++i)
                if (onsets[i])
                    at.push_back(i);
            // The decay between the plucks is a fall everywhere, never an onset.
            EXPECT_EQ(at, (std::vector<std::size_t>{12, 36}));
        }
    }
}

TEST(OnsetDetector, TheFloorFollowsTheInputsPeakAndStaysAboveItsNoise)
{
    // A chord after silence: the floor is the configured one scaled by its loudest partial
    // (amplitude a / 3, magnitude a / 6) against the reference.
    std::vector<float> floors;
    for (const float amplitude : {0.8f, 0.008f}) {
        OnsetDetector detector = makeDetector(1);
        processFrame(detector, chordFrame(0.0f, 0));
        processFrame(detector, chordFrame(amplitude, 1));
        floors.push_back(detector.magnitudeFloor());
    }
    EXPECT_NEAR(floors[0] / floors[1], 100.0f, 1.0f);
    // Less by the Hann window's loss for partials between bins (at most 3 dB).
    const float nominal = kFloor * 0.8f / 6.0f / OnsetDetector::kReferencePeak;
    EXPECT_LE(floors[0], nominal);
    EXPECT_GE(floors[0], 0.7f * nominal);

    // White noise alone, loud or faint: the floor sits above it, so it marks no onset.
    for (const float rms : {0.1f, 0.001f}) {
        OnsetDetector detector = makeDetector(5);
        std::mt19937 random(5);
        std::normal_distribution<float> noise(0.0f, rms);
        std::vector<float> frame(1024);
        int onsets = 0;
        for (std::size_t index = 0; index < 500; ++index) {
            for (float& sample : frame)
                sample = noise(random);
            onsets += processFrame(detector, frame) ? 1 : 0;
        }
        EXPECT_EQ(onsets, 0) << rms;
    }
}

TEST(OnsetDetector, AValueEqualToTheThresholdIsNotAnOnset)
{
    // With offset 0 and a flat past, silence after silence sits exactly on the threshold.
    OnsetDetector detector = makeDetector(1, 0.0f);
    for (std::size_t frame = 0; frame < 6; ++frame)
        EXPECT_FALSE(processFrame(detector, chordFrame(0.0f, frame)));
    EXPECT_TRUE(processFrame(detector, chordFrame(0.5f, 6)));
}

} // namespace
