#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace audio {

// One SoundFont loaded into FluidSynth, rendered by the app's own stream (no FluidSynth
// audio driver). Not thread-safe on its own: every call is made through LockedSynth, under its
// lock, so FluidSynth's internal API lock is switched off and the audio thread takes only ours.
class SoundFontSynth {
public:
    struct Preset {
        std::int32_t bank = 0;
        std::int32_t number = 0;
        std::string name;
    };

    // nullptr when the file is not a regular file (after links) holding a SoundFont FluidSynth can
    // load.
    static std::unique_ptr<SoundFontSynth> load(const std::filesystem::path& file);
    ~SoundFontSynth();
    SoundFontSynth(const SoundFontSynth&) = delete;
    SoundFontSynth& operator=(const SoundFontSynth&) = delete;

    // In FluidSynth's order: by bank, then by preset number.
    const std::vector<Preset>& presets() const { return presets_; }
    // Index of the first preset with this bank and number, else 0 (the first preset).
    std::int32_t findPreset(std::int32_t bank, std::int32_t number) const;

    // Interleaved stereo float at rate_Hz (truncated; 44100 below 1) and unity gain.
    void setOutput(double rate_Hz);
    double sampleRate() const { return sampleRate_Hz_; }

    // Puts the preset on the synthesizer's channel and reads its samples into memory (only the
    // chosen preset's samples are kept), so choose it before the first note: reading takes time.
    // An index outside the list chooses the first preset. Choosing the chosen one does nothing.
    void selectPreset(std::int32_t presetIndex);
    // velocity 0..1; 1 is full MIDI velocity 127. Selects the preset first if it is another one.
    void noteOn(std::int32_t presetIndex, std::int32_t midiNote, float velocity);
    void noteOff(std::int32_t midiNote);
    // Replaces frames interleaved stereo frames in destination.
    void render(float* destination, std::int32_t frames);
    // Voices sounding or releasing.
    std::int32_t activeVoices() const;

private:
    SoundFontSynth();

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    std::int32_t fontId_ = -1;
    std::vector<Preset> presets_;
    // Index of the preset on the channel; -1 before the first choice.
    std::int32_t selectedPreset_ = -1;
    double sampleRate_Hz_ = 44100.0;
};

} // namespace audio
