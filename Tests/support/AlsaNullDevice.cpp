#include "support/AlsaNullDevice.h"

#include <cstdlib>
#include <fstream>

#include "support/TestPaths.h"

namespace test {

void useAlsaNullDevice()
{
    const auto file = makeTempDir("alsa") / "asound.conf";
    std::ofstream(file) << "pcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
}

}  // namespace test
