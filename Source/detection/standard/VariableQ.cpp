/*
 * Supplies the window length per bin; the inherited buildRows does the rest.
 */
#include "detection/standard/VariableQ.h"

#include <algorithm>
#include <cmath>

namespace detection {

SparseKernelMatrix VariableQ::buildKernel()
{
    return buildRows([this](float f, float fAbove) {
        // At 48000 Hz, neighbours 20 Hz apart give 4800 samples.
        const float wanted = std::ceil(2.0f * sampleRate() / (fAbove - f));
        return std::min(fftLength(), static_cast<std::uint32_t>(wanted));
    });
}

} // namespace detection
