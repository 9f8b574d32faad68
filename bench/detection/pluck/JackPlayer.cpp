/*
 * Plays pre-rendered plucks through a JACK output port on text commands. The constructor opens the
 * client to learn the sample rate, renders the bank of notes at that rate, and only then activates
 * the callback. A note-on copies a render into a free voice and publishes it through the voice's
 * atomic state; the callback mixes playing voices and hands each back when it ends. No locks are
 * used: whichever thread the state assigns a voice to is the one that may change its samples and
 * position.
 */
#include "JackPlayer.h"

#include <cmath>
#include <jack/jack.h>
#include <sstream>

namespace pluck {

namespace {

constexpr double kRing_s = 6.0;    // a pluck is rendered this long; a note-off damps it sooner
constexpr double kRelease_s = 0.1; // T60 of a damped string
constexpr int kLowest = 40, kHighest = 88;
constexpr int kVelocities[] = {80, 115};

} // namespace

JackPlayer::JackPlayer(const StringPreset& preset, const std::string& clientName)
{
    jack_status_t status{};
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr) {
        lastError_ = "cannot reach the JACK server";
        return;
    }
    sampleRate_Hz_ = jack_get_sample_rate(client_);
    const PluckedString string(preset, sampleRate_Hz_);
    for (int note = kLowest; note <= kHighest; ++note) {
        auto& renders = bank_.emplace_back();
        // Each render gets its own seed, for example 80 and 81 for note 40, so the soft and hard
        // versions differ in their random details too.
        for (std::size_t i = 0; i < renders.size(); ++i) {
            // A render peaks at the same level whatever its velocity: put the velocity back.
            renders[i] = string.render({{0.0, kRing_s, note, kVelocities[i]}}, kRing_s,
                                       static_cast<std::uint32_t>(note * 2) + static_cast<std::uint32_t>(i));
            const auto gain = static_cast<float>(std::pow(kVelocities[i] / 127.0, 1.5));
            for (float& s : renders[i])
                s *= gain;
        }
    }
    // Gain per sample that falls by 60 dB in `kRelease_s`: at 48 kHz about 0.99856, which reaches
    // 0.001 after 4800 samples.
    releaseStep_ = static_cast<float>(std::pow(10.0, -3.0 / (kRelease_s * sampleRate_Hz_)));
    output_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // The callback must be set before the client is activated. On failure `client_` goes back to
    // null, so `isOpen` reports false and the destructor has nothing left to close.
    if (output_ == nullptr || jack_set_process_callback(client_, &JackPlayer::process, this) != 0 ||
        jack_activate(client_) != 0) {
        lastError_ = "cannot start the JACK client";
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackPlayer::~JackPlayer()
{
    if (client_ != nullptr) {
        // Stops the callback before the voices it reads are destroyed.
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

// The channel is parsed but not used. `prog` and blank lines are accepted and do nothing; a note
// command with a number missing returns false.
bool JackPlayer::command(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    int channel = 0, note = 0, velocity = 0;
    words >> verb;
    if (verb == "noteon" && words >> channel >> note >> velocity) {
        noteOn(note, velocity);
        return true;
    }
    if (verb == "noteoff" && words >> channel >> note) {
        noteOff(note);
        return true;
    }
    return verb == "prog" || verb.empty();
}

void JackPlayer::noteOn(int note, int velocity)
{
    if (note < kLowest || note > kHighest)
        return;
    // The integer midpoint of 80 and 115 is 97: velocity 97 takes the hard render, 96 the soft
    // one.
    const std::size_t hard = velocity >= (kVelocities[0] + kVelocities[1]) / 2 ? 1 : 0;
    for (auto& voice : voices_) {
        if (voice.state.load(std::memory_order_acquire) != VoiceState::Free)
            continue;
        // Copying may allocate, so it is done here and not in the callback, which skips the voice
        // while it is Free.
        voice.samples = bank_[static_cast<std::size_t>(note - kLowest)][hard];
        // The bank already holds the level of its own velocity, so only the difference is applied:
        // velocity 100 plays the hard render at (100/115)^1.5, about 0.81.
        const auto gain =
            static_cast<float>(std::pow(static_cast<double>(velocity) / kVelocities[hard], 1.5));
        for (float& s : voice.samples)
            s *= gain;
        voice.note = note;
        voice.position = 0;
        voice.level = 1.0f;
        voice.released.store(false, std::memory_order_relaxed);
        // Must come last: this release store makes all the fields written above visible to the
        // callback. If no voice is free, the loop ends and the note is dropped.
        voice.state.store(VoiceState::Playing, std::memory_order_release);
        return;
    }
}

// Releases every sounding voice of this note, since repeated note-ons each take a voice of their
// own.
void JackPlayer::noteOff(int note)
{
    for (auto& voice : voices_)
        if (voice.state.load(std::memory_order_acquire) == VoiceState::Playing && voice.note == note)
            voice.released.store(true, std::memory_order_release);
}

int JackPlayer::process(unsigned int frames, void* self)
{
    auto& player = *static_cast<JackPlayer*>(self);
    auto* out = static_cast<float*>(jack_port_get_buffer(player.output_, frames));
    for (unsigned int i = 0; i < frames; ++i)
        out[i] = 0.0f;
    for (auto& voice : player.voices_) {
        if (voice.state.load(std::memory_order_acquire) != VoiceState::Playing)
            continue;
        // Read once per block, so a fade starts at a block boundary.
        const bool released = voice.released.load(std::memory_order_acquire);
        for (unsigned int i = 0; i < frames && voice.position < voice.samples.size(); ++i) {
            out[i] += voice.level * voice.samples[voice.position++];
            if (released)
                voice.level *= player.releaseStep_;
        }
        // A released voice falls below 1e-5 after about 0.17 s. Once Free is stored the main
        // thread may refill the voice, so nothing may touch it afterwards.
        if (voice.position >= voice.samples.size() || voice.level < 1e-5f)
            voice.state.store(VoiceState::Free, std::memory_order_release);
    }
    return 0;
}

} // namespace pluck
