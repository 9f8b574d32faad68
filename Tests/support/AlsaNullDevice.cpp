#include "support/AlsaNullDevice.h"

#include "support/TestPaths.h"

#include <cstdlib>

namespace test {

void useAlsaNullDevice()
{
    const auto file = sourceDir() / "Tests" / "support" / "fixtures" / "alsa-null.conf";
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
}

} // namespace test
