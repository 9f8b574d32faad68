#pragma once

namespace test {

// Points ALSA (for this process) at a configuration whose only device is "default",
// a null sink and source: a second, non-JACK device that is always there. Call before
// the audio library is initialised.
void useAlsaNullDevice();

} // namespace test
