/*
 * Builds a sparse complex matrix row by row and then serves each row as a span. Kept entries lie
 * in one array, and starts holds the index at which each row begins. finish() must close the table
 * before the last row can be read.
 */
#include "detection/SparseKernelMatrix.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace detection {

SparseKernelMatrix::SparseKernelMatrix(std::uint32_t rows, std::uint32_t columns, float threshold)
    : rowCount(rows), columnCount(columns), magnitudeThreshold(threshold)
{
    starts.reserve(static_cast<std::size_t>(rows) + 1);
}

void SparseKernelMatrix::startRow()
{
    if (starts.size() >= rowCount)
        throw std::logic_error("Cannot start a new row after the last row. All rows are inserted.");
    starts.push_back(static_cast<std::uint32_t>(entries.size()));
}

void SparseKernelMatrix::insert(std::uint32_t column, std::complex<float> value)
{
    if (starts.empty())
        throw std::logic_error("No row has been started");
    // Order is checked against the last kept entry of the current row; values dropped by the
    // threshold leave no trace here.
    if (entries.size() > starts.back() && entries.back().column >= column)
        throw std::invalid_argument(
            "Previous inserted column index is greater or equal to the passed colIndex");
    if (std::hypot(value.real(), value.imag()) > magnitudeThreshold)
        entries.push_back({column, value});
}

SparseKernelMatrix SparseKernelMatrix::finish()
{
    // Rows never started become empty, and the extra final element marks the end of the last row.
    // Two rows of 3 and 1 entries give 0, 3, 4.
    while (starts.size() < static_cast<std::size_t>(rowCount) + 1)
        starts.push_back(static_cast<std::uint32_t>(entries.size()));
    // The contents move into the result, so the builder should not be used afterwards.
    return std::move(*this);
}

std::span<const SparseKernelMatrix::Entry> SparseKernelMatrix::row(std::uint32_t r) const
{
    if (r >= rowCount || static_cast<std::size_t>(r) + 1 >= starts.size())
        throw std::invalid_argument("Invalid row");
    return std::span<const Entry>(entries).subspan(starts[r], starts[r + 1] - starts[r]);
}

} // namespace detection
