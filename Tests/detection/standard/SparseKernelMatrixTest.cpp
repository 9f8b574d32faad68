/*
 * Tests the row-by-row construction of a sparse complex matrix and the reading of its rows
 * afterwards. A row is opened with startRow(), filled by insert() with rising columns, and
 * finish() hands back the matrix that row() and rowStarts() are read from. Entries whose magnitude
 * does not exceed the threshold are left out without an error, while a wrong order of calls
 * throws.
 */
#include "detection/standard/SparseKernelMatrix.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace detection;

namespace {

// Only the expected Error type is caught; another exception leaves the helper and fails the test.
// When nothing is thrown, the returned text differs from the messages compared against, so that
// fails too.
template <typename Error, typename Action> std::string errorText(Action action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(SparseKernelMatrix, ColumnsMustRiseWithinARowAndSmallEntriesAreDropped)
{
    SparseKernelMatrix matrix(2, 16, 0.0054f);
    matrix.startRow();
    matrix.insert(3, {1.0f, 0.0f});
    EXPECT_EQ(errorText<std::invalid_argument>([&] {
                  matrix.insert(3, {1.0f, 0.0f});
              }),
              "Previous inserted column index is greater or equal to the passed colIndex");
    EXPECT_EQ(errorText<std::invalid_argument>([&] {
                  matrix.insert(2, {1.0f, 0.0f});
              }),
              "Previous inserted column index is greater or equal to the passed colIndex");
    // The two refused inserts must leave the row usable: column 5 is still accepted, and row 0
    // ends with columns 3, 5 and 7.
    matrix.insert(5, {0.0f, -0.5f});
    matrix.insert(6, {0.0054f, 0.0f});  // exactly the threshold: not above it
    matrix.insert(7, {0.004f, 0.004f}); // magnitude 0.00566: kept
    matrix.startRow();
    matrix.insert(0, {0.5f, 0.5f}); // a new row may start again at column 0
    const SparseKernelMatrix done = matrix.finish();

    ASSERT_EQ(done.row(0).size(), 3u);
    EXPECT_EQ(done.row(0)[0].column, 3u);
    EXPECT_EQ(done.row(0)[1].column, 5u);
    EXPECT_EQ(done.row(0)[1].value, std::complex<float>(0.0f, -0.5f));
    EXPECT_EQ(done.row(0)[2].column, 7u);
    ASSERT_EQ(done.row(1).size(), 1u);
    EXPECT_EQ(done.row(1)[0].column, 0u);
}

TEST(SparseKernelMatrix, RowsBeyondTheLastAreRefused)
{
    SparseKernelMatrix matrix(79, 16384, 0.0054f);
    for (int r = 0; r < 79; ++r)
        matrix.startRow();
    EXPECT_EQ(errorText<std::logic_error>([&] { matrix.startRow(); }),
              "Cannot start a new row after the last row. All rows are inserted.");
    // Valid row indices are 0 to 78, so 79 is the first one refused.
    const SparseKernelMatrix done = matrix.finish();
    EXPECT_EQ(errorText<std::invalid_argument>([&] { done.row(79); }), "Invalid row");
}

TEST(SparseKernelMatrix, FinishClosesEmptyAndUnstartedRows)
{
    SparseKernelMatrix matrix(4, 8, 0.0054f);
    matrix.startRow();
    matrix.insert(1, {1.0f, 0.0f});
    matrix.startRow(); // stays empty
    const SparseKernelMatrix done = matrix.finish();
    // There is one more offset than there are rows, and row r spans the entries from offset r up
    // to offset r + 1. Row 0 spans 0 to 1 and holds one entry; the other rows span 1 to 1 and are
    // empty, including the two never started.
    EXPECT_EQ(done.rowStarts(), (std::vector<std::uint32_t>{0, 1, 1, 1, 1}));
    EXPECT_EQ(done.row(1).size(), 0u);
    EXPECT_EQ(done.row(3).size(), 0u);
}

} // namespace
