/*
 * Writes a one-line asound.conf to a fresh temporary folder and points ALSA_CONFIG_PATH at it.
 */
#include "support/AlsaNullDevice.h"

#include "support/TestPaths.h"

#include <cstdlib>
#include <fstream>

namespace test {

void useAlsaNullDevice()
{
    const auto file = makeTempDir("alsa") / "asound.conf";
    std::ofstream(file) << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
}

} // namespace test
