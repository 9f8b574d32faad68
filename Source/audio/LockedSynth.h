#pragma once

#include "audio/SoundFontSynth.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace audio {

// The reference synthesizer with its own lock: every call takes it, so the audio callback
// (render) and the main thread (notes, output format) never meet inside FluidSynth and no caller
// holds the mutex itself. Holds no synthesizer when none could be loaded; then every call does
// nothing.
class LockedSynth {
public:
    explicit LockedSynth(std::unique_ptr<SoundFontSynth> synth = nullptr) : synth_(std::move(synth)) {}
    LockedSynth(const LockedSynth&) = delete;
    LockedSynth& operator=(const LockedSynth&) = delete;

    // Main thread, while no stream runs: the synthesizer is only set or dropped then.
    void replace(std::unique_ptr<SoundFontSynth> synth) { synth_ = std::move(synth); }
    // Either thread: whether there is one; it changes only while no stream runs.
    bool present() const { return synth_ != nullptr; }

    // Runs change on the synthesizer under the lock, for several calls that belong together.
    template <typename Change> void locked(Change&& change)
    {
        if (synth_) {
            const std::lock_guard<std::mutex> lock(lock_);
            change(*synth_);
        }
    }

    void setOutput(double rate_Hz);
    void selectPreset(std::int32_t presetIndex);
    void noteOn(std::int32_t presetIndex, std::int32_t midiNote, float velocity);
    void noteOff(std::int32_t midiNote);
    // Audio thread: the one lock the callback takes.
    void render(float* destination, std::int32_t frames);

    // 0 without a synthesizer.
    std::int32_t findPreset(std::int32_t bank, std::int32_t number);
    double sampleRate();
    std::vector<SoundFontSynth::Preset> presets();
    std::int32_t activeVoices();

private:
    std::unique_ptr<SoundFontSynth> synth_;
    // Main thread (note on/off, output format) and audio thread (render) take it per call.
    std::mutex lock_;
};

} // namespace audio
