#pragma once

namespace test {

// Points ALSA (for this process) at a configuration whose only device is "default", a quiet
// test device (Tests/support/alsa): silence in, output dropped, paced like a sound card. A
// second, non-JACK device that is always there. Call before the audio library is initialised.
void useAlsaNullDevice();

} // namespace test
