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

    std::uint32_t rows() const { return rowCount; }
    std::uint32_t columns() const { return columnCount; }
    float threshold() const { return magnitudeThreshold; }
    std::size_t entryCount() const { return entries.size(); }
    const std::vector<std::uint32_t>& rowStarts() const { return starts; }

private:
    std::uint32_t rowCount = 0;
    std::uint32_t columnCount = 0;
    float magnitudeThreshold = 0.0f;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> starts;
};

} // namespace detection
