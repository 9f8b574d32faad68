/*
 * Overwrites any inherited ALSA_CONFIG_PATH with the path compiled in as FRETQUILL_ALSA_CONFIG.
 */
#include "support/AlsaNullDevice.h"

#include <cstdlib>

namespace test {

void useAlsaNullDevice()
{
    setenv("ALSA_CONFIG_PATH", FRETQUILL_ALSA_CONFIG, 1);
}

} // namespace test
