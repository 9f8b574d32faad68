#include "audio/SoundFontSynth.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>

namespace audio {

namespace {

constexpr double kFallbackRate_Hz = 44100.0;
// synth.gain defaults to 0.2; 1.0 passes the SoundFont's own level through: 0 dB.
constexpr float kUnityGain = 1.0f;
constexpr int kChannel = 0;

} // namespace

SoundFontSynth::SoundFontSynth() = default;

SoundFontSynth::~SoundFontSynth()
{
    if (synth_ != nullptr) {
        delete_fluid_synth(synth_);
    }
    if (settings_ != nullptr) {
        delete_fluid_settings(settings_);
    }
}

std::unique_ptr<SoundFontSynth> SoundFontSynth::load(const std::filesystem::path& file)
{
    // FluidSynth's DLS loader opens whatever it is given, and a pipe's open waits for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return nullptr;
    }
    std::unique_ptr<SoundFontSynth> synth(new SoundFontSynth());
    synth->settings_ = new_fluid_settings();
    if (synth->settings_ == nullptr) {
        return nullptr;
    }
    // A dry tone: reverb and chorus would colour the reference and cost five times the CPU.
    fluid_settings_setint(synth->settings_, "synth.reverb.active", 0);
    fluid_settings_setint(synth->settings_, "synth.chorus.active", 0);
    // Every call already holds LockedSynth's lock; FluidSynth's own mutex would be a second lock
    // on the audio thread.
    fluid_settings_setint(synth->settings_, "synth.threadsafe-api", 0);
    fluid_settings_setnum(synth->settings_, "synth.sample-rate", kFallbackRate_Hz);
    fluid_settings_setnum(synth->settings_, "synth.gain", kUnityGain);
    // Only the samples of the preset chosen for a channel are read into memory (one instrument of
    // a General MIDI bank, not all of them); selectPreset reads them, on the main thread.
    fluid_settings_setint(synth->settings_, "synth.dynamic-sample-loading", 1);
    synth->synth_ = new_fluid_synth(synth->settings_);
    if (synth->synth_ == nullptr) {
        return nullptr;
    }
    synth->fontId_ = fluid_synth_sfload(synth->synth_, file.c_str(), 0);
    if (synth->fontId_ == FLUID_FAILED) {
        return nullptr;
    }
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(synth->synth_, synth->fontId_);
    fluid_sfont_iteration_start(font);
    while (fluid_preset_t* preset = fluid_sfont_iteration_next(font)) {
        const char* name = fluid_preset_get_name(preset);
        synth->presets_.push_back(
            {fluid_preset_get_banknum(preset), fluid_preset_get_num(preset), name != nullptr ? name : ""});
    }
    if (synth->presets_.empty()) {
        return nullptr;
    }
    return synth;
}

std::int32_t SoundFontSynth::findPreset(std::int32_t bank, std::int32_t number) const
{
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        if (presets_[i].bank == bank && presets_[i].number == number) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

void SoundFontSynth::setOutput(double rate_Hz)
{
    const double whole = std::trunc(rate_Hz);
    sampleRate_Hz_ = whole < 1.0 ? kFallbackRate_Hz : whole;
    // Changing "synth.sample-rate" after creation has no effect; this call does, and
    // keeps the loaded font.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth_, static_cast<float>(sampleRate_Hz_));
#pragma GCC diagnostic pop
    fluid_synth_set_gain(synth_, kUnityGain);
}

void SoundFontSynth::selectPreset(std::int32_t presetIndex)
{
    const std::int32_t index =
        presetIndex >= 0 && static_cast<std::size_t>(presetIndex) < presets_.size() ? presetIndex : 0;
    if (index == selectedPreset_) {
        return;
    }
    const Preset& preset = presets_[static_cast<std::size_t>(index)];
    fluid_synth_program_select(synth_, kChannel, fontId_, preset.bank, preset.number);
    selectedPreset_ = index;
}

void SoundFontSynth::noteOn(std::int32_t presetIndex, std::int32_t midiNote, float velocity)
{
    selectPreset(presetIndex);
    const int midiVelocity = static_cast<int>(std::lround(std::clamp(velocity, 0.0f, 1.0f) * 127.0f));
    fluid_synth_noteon(synth_, kChannel, midiNote, midiVelocity);
}

void SoundFontSynth::noteOff(std::int32_t midiNote)
{
    fluid_synth_noteoff(synth_, kChannel, midiNote);
}

void SoundFontSynth::render(float* destination, std::int32_t frames)
{
    fluid_synth_write_float(synth_, frames, destination, 0, 2, destination, 1, 2);
}

std::int32_t SoundFontSynth::activeVoices() const
{
    return fluid_synth_get_active_voice_count(synth_);
}

} // namespace audio
