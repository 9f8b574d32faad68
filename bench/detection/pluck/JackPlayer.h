#pragma once

#include "PluckedString.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

namespace pluck {

// A modelled string played live into JACK, as bench/training-drill plays FluidSynth: a client
// with the output port "left", told what to play by FluidSynth's shell commands
// ("noteon 0 NOTE VELOCITY", "noteoff 0 NOTE"). Every note from E2 to E6 is rendered before the
// client opens, soft and hard (a render takes tens of milliseconds, which would count as the
// detector's latency); a pluck takes the nearer one at its velocity's level and hands it to the
// process callback, which only mixes what it was given.
class JackPlayer {
public:
    JackPlayer(const StringPreset& preset, const std::string& clientName);
    ~JackPlayer();
    JackPlayer(const JackPlayer&) = delete;
    JackPlayer& operator=(const JackPlayer&) = delete;

    bool isOpen() const { return client_ != nullptr; }
    const std::string& lastError() const { return lastError_; }

    // Runs one command line; false for a line it does not know (ignored otherwise).
    bool command(const std::string& line);

private:
    enum class VoiceState { Free, Playing };
    struct Voice {
        // Main thread writes samples and note while Free, then publishes Playing (release);
        // the JACK thread reads them after seeing Playing (acquire) and sets Free when done.
        std::atomic<VoiceState> state{VoiceState::Free};
        std::vector<float> samples;
        int note = -1;
        std::size_t position = 0; // JACK thread only
        float level = 1.0f;       // JACK thread only
        // Main thread sets on note-off; the JACK thread fades the voice out from then on.
        std::atomic<bool> released{false};
    };

    static int process(unsigned int frames, void* self);
    void noteOn(int note, int velocity);
    void noteOff(int note);

    std::vector<std::array<std::vector<float>, 2>> bank_; // by note from E2 (MIDI 40), soft and hard
    _jack_client* client_ = nullptr;
    _jack_port* output_ = nullptr;
    double sampleRate_Hz_ = 48000.0;
    float releaseStep_ = 0.999f;
    std::array<Voice, 24> voices_;
    std::string lastError_;
};

} // namespace pluck
