#pragma once

namespace audio {

// ALSA and JACK print their own complaints to stderr: dozens of lines on every start of a
// machine without a sound card or a JACK server. Both libraries are shared by every private
// PortAudio copy, so their handlers are the process's: this points them at stderr behind
// "[debug] " when FRETQUILL_DEBUG is set (to anything but "" or "0"), and nowhere otherwise.
// Main thread; call before the audio library is initialised.
void routeLibraryMessages();

} // namespace audio
