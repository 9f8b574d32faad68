/*
 * Reads the detection.ini in the source tree and requires it to equal a default-constructed
 * DetectionFile.
 */
#include "settings/DetectionConfigFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace detection;
using namespace settings;

namespace {

TEST(ShippedDetectionSettings, HoldEveryDefaultAndReadWithoutWarnings)
{
    std::vector<std::string> warnings;
    const DetectionFile shipped =
        readDetectionFile(test::sourceDir() / "Source" / "detection" / "detection.ini", warnings);
    // The streamed front() is evaluated only on failure, when the vector has an element.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(shipped, DetectionFile{});
}

} // namespace
