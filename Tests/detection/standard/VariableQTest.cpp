/*
 * Tests the transform that turns a block of samples into one magnitude per semitone bin, over the
 * frequency range NoteDetector uses. The kernel is made in two steps after construction, built and
 * then set, and transform() needs both done. The tests check the sizes derived from the sample
 * rate, the response to pure tones, and the layout of the sparse kernel rows, where each bin has
 * its own window length.
 */
#include "detection/standard/VariableQ.h"

#include "detection/standard/ConstantQ.h"
#include "detection/standard/NoteDetector.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <vector>

using namespace detection;

namespace {

// Construction only fixes the sizes; buildKernel() computes the matrix and setKernel() installs
// it, after which transform() may be called.
std::unique_ptr<VariableQ> builtKernel(float sampleRate)
{
    auto kernel = std::make_unique<VariableQ>(NoteDetector::kMinFrequency_Hz, NoteDetector::maxFrequency_Hz(),
                                              sampleRate);
    kernel->setKernel(kernel->buildKernel());
    return kernel;
}

std::vector<float> tone(double frequency, float sampleRate, std::size_t length)
{
    std::vector<float> samples(length);
    for (std::size_t n = 0; n < length; ++n)
        samples[n] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency *
                                                        static_cast<double>(n) / sampleRate));
    return samples;
}

TEST(VariableQ, TheGuitarRangeHas81BinsAndAPowerOfTwoTransformPerRate)
{
    struct Case {
        float sampleRate;
        std::uint32_t fftLength;
    };
    // The power of two steps up with the rate, so a block lasts between about 0.26 s (8192 at
    // 32000 Hz) and 0.37 s (16384 at 44100 Hz).
    const Case cases[] = {{22050, 8192},  {32000, 8192},  {44100, 16384},  {48000, 16384},
                          {88200, 32768}, {96000, 32768}, {176400, 65536}, {192000, 65536}};
    for (const Case& c : cases) {
        const ConstantQ kernel(NoteDetector::kMinFrequency_Hz, NoteDetector::maxFrequency_Hz(), c.sampleRate);
        EXPECT_EQ(kernel.binCount(), 81u) << c.sampleRate;
        EXPECT_EQ(kernel.fftLength(), c.fftLength) << c.sampleRate;
    }
    // For twelve bins per octave Q is 1 / (2^(1/12) - 1) = 16.817, whatever the frequency range or
    // rate.
    EXPECT_NEAR(ConstantQ(82.41f, 164.82f, 44100).q(), 16.817f, 1e-3f);
}

TEST(VariableQ, APureToneShowsAtItsOwnBinAndFadesTwoBinsAway)
{
    for (float rate : {44100.0f, 48000.0f}) {
        const auto built = builtKernel(rate);
        VariableQ& kernel = *built;
        std::vector<float> spectrum(kernel.binCount());
        // Bins from D2 to the top of the fretboard's octave-plus-fifth, high bins included.
        for (std::uint32_t bin : {0u, 7u, 20u, 33u, 45u, 55u, 58u, 62u, 67u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, bin " << bin);
            // The input is exactly one transform length long and the output has one slot per bin.
            kernel.transform(tone(kernel.binFrequency(bin), rate, kernel.fftLength()), spectrum);
            const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
            EXPECT_EQ(peak, static_cast<long>(bin));
            EXPECT_GT(spectrum[bin], 0.2f); // half the amplitude of 0.5 for an exact match
            for (std::uint32_t k = 0; k < kernel.binCount(); ++k) {
                // The direct neighbours may share the tone: for bin 20, bins 19 to 21 are exempt
                // and the rest must stay below a tenth of the peak. Writing k + 2 <= bin avoids
                // bin - 2, which would wrap around for the unsigned bin 0.
                if (k + 2 <= bin || k >= bin + 2) {
                    EXPECT_LT(spectrum[k], 0.1f * spectrum[bin]) << "bin " << k;
                }
            }
        }
    }
}

TEST(VariableQ, OnlyRowsWhosePeakLiesBeyondTheirWindowUseEveryColumn)
{
    struct Case {
        float sampleRate;
        std::uint32_t firstFullRow;
    };
    // At 48000 Hz the windows are longer and the peaks sit at lower columns than at 44100 Hz with
    // the same transform length, so the crossing comes one bin later.
    for (const Case& c : {Case{44100, 58}, Case{48000, 59}}) {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz");
        const auto built = builtKernel(c.sampleRate);
        const VariableQ& kernel = *built;
        ASSERT_EQ(kernel.firstFullRowBin(), c.firstFullRow);
        const SparseKernelMatrix& matrix = kernel.kernelMatrix();
        float fAbove = kernel.maxFrequency();
        // Goes from the top bin down so that fAbove holds the frequency of the next higher bin;
        // the top bin is measured against maxFrequency(). The decrement inside the condition lets
        // the unsigned index reach 0 without wrapping.
        for (std::uint32_t bin = kernel.binCount(); bin-- > 0;) {
            const float f = kernel.binFrequency(bin);
            // The window length follows from the gap to the next bin: at 44100 Hz a gap of 26.16
            // Hz gives 88200 / 26.16, rounded up to 3372 samples. It is capped at the transform
            // length.
            const auto window = std::min<std::uint32_t>(
                kernel.fftLength(),
                static_cast<std::uint32_t>(std::ceil(2.0f * c.sampleRate / (fAbove - f))));
            fAbove = f;
            // Rows are stored from the highest bin to the lowest, so with 81 bins row 0 belongs to
            // bin 80.
            const auto row = matrix.row(kernel.binCount() - 1 - bin);
            ASSERT_FALSE(row.empty()) << "bin " << bin;
            const auto peak = std::max_element(row.begin(), row.end(), [](const auto& a, const auto& b) {
                return std::abs(a.value) < std::abs(b.value);
            });
            // At 44100 Hz, bin 58 lies near 2093 Hz: its window is about 709 samples but its peak
            // falls near column 778, so a row cut at the window would lose the peak. One bin lower
            // the window is about 751 and the peak near 734, so the cut row still holds it.
            if (bin < c.firstFullRow) {
                EXPECT_LT(row.back().column, window) << "bin " << bin;
            } else {
                EXPECT_GE(peak->column, window) << "bin " << bin;
            }
            // Every row now holds its own peak, near f * fftLength / sampleRate, of magnitude near 1.
            EXPECT_NEAR(peak->column, f * kernel.fftLength() / c.sampleRate, 2.0) << "bin " << bin;
            EXPECT_GT(std::abs(peak->value), 0.5f) << "bin " << bin;
        }
    }
}

TEST(VariableQ, TransformBeforeTheKernelIsBuiltIsAProgrammingError)
{
    VariableQ kernel(NoteDetector::kMinFrequency_Hz, NoteDetector::maxFrequency_Hz(), 44100);
    // Both buffers have the right sizes, so the exception can only come from the kernel that was
    // not set.
    std::vector<float> samples(kernel.fftLength());
    std::vector<float> spectrum(kernel.binCount());
    EXPECT_THROW(kernel.transform(samples, spectrum), std::invalid_argument);
}

} // namespace
