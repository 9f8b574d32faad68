/*
 * Builds a compressed-row matrix in one pass and then serves rows as views: each row is started,
 * its entries inserted in rising column order, and finish closes the offsets.
 */
#include "detection/standard/SparseKernelMatrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace detection {

SparseKernelMatrix::SparseKernelMatrix(std::uint32_t rows, std::uint32_t columns, float threshold)
    : rowCount_(rows), columnCount_(columns), magnitudeThreshold_(threshold)
{
    starts_.reserve(static_cast<std::size_t>(rows) + 1);
}

void SparseKernelMatrix::startRow()
{
    if (starts_.size() >= rowCount_)
        throw std::logic_error("Cannot start a new row after the last row. All rows are inserted.");
    starts_.push_back(static_cast<std::uint32_t>(entries_.size()));
}

void SparseKernelMatrix::insert(std::uint32_t column, std::complex<float> value)
{
    if (starts_.empty())
        throw std::logic_error("No row has been started");
    // Compared with the last kept entry of this row only; values dropped by the threshold leave no
    // trace.
    if (entries_.size() > starts_.back() && entries_.back().column >= column)
        throw std::invalid_argument(
            "Previous inserted column index is greater or equal to the passed colIndex");
    if (std::hypot(value.real(), value.imag()) > magnitudeThreshold_)
        entries_.push_back({column, value});
}

SparseKernelMatrix SparseKernelMatrix::finish()
{
    // Rows never started become empty, and the extra last offset ends the final row. Starts of 0,
    // 2, 2, 5 give rows of 2, 0 and 3 entries.
    while (starts_.size() < static_cast<std::size_t>(rowCount_) + 1)
        starts_.push_back(static_cast<std::uint32_t>(entries_.size()));
    return std::move(*this);
}

std::span<const SparseKernelMatrix::Entry> SparseKernelMatrix::row(std::uint32_t r) const
{
    if (r >= rowCount_ || static_cast<std::size_t>(r) + 1 >= starts_.size())
        throw std::invalid_argument("Invalid row");
    return std::span<const Entry>(entries_).subspan(starts_[r], starts_[r + 1] - starts_[r]);
}

} // namespace detection
