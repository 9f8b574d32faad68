#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace detection {

// A spectral kernel in compressed rows: only entries above the threshold are kept.
class SparseKernelMatrix {
public:
    struct Entry {
        std::uint32_t column;
        std::complex<float> value;
    };

    SparseKernelMatrix() = default;
    SparseKernelMatrix(std::uint32_t rows, std::uint32_t columns, float threshold);

    // Building, row after row. Misuse throws std::logic_error / std::invalid_argument.
    void startRow();
    void insert(std::uint32_t column, std::complex<float> value);
    SparseKernelMatrix finish();

    // Throws std::invalid_argument("Invalid row") for r >= rows().
    std::span<const Entry> row(std::uint32_t r) const;

    std::uint32_t rows() const { return rowCount_; }
    std::uint32_t columns() const { return columnCount_; }
    float threshold() const { return magnitudeThreshold_; }
    std::size_t entryCount() const { return entries_.size(); }
    const std::vector<std::uint32_t>& rowStarts() const { return starts_; }

private:
    std::uint32_t rowCount_ = 0;
    std::uint32_t columnCount_ = 0;
    float magnitudeThreshold_ = 0.0f;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> starts_;
};

} // namespace detection
