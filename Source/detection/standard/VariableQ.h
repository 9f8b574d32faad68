#pragma once

#include "detection/standard/ConstantQ.h"

namespace detection {

// The application's kernel: each bin's window spans twice the constant-Q length (two periods of
// the beat with the next semitone up), capped at the FFT length, so low notes resolve.
class VariableQ : public ConstantQ {
public:
    using ConstantQ::ConstantQ;

    SparseKernelMatrix buildKernel() override;
};

} // namespace detection
