/*
 * Forwards calls to the synthesizer through locked(), which holds the mutex for that one call and
 * skips the lambda when there is no synthesizer. Results leave the lambda through a local captured
 * by reference, so its starting value is what a caller gets without one.
 */
#include "audio/LockedSynth.h"

namespace audio {

void LockedSynth::setOutput(double rate_Hz)
{
    locked([&](SoundFontSynth& synth) { synth.setOutput(rate_Hz); });
}

void LockedSynth::selectPreset(std::int32_t presetIndex)
{
    locked([&](SoundFontSynth& synth) { synth.selectPreset(presetIndex); });
}

void LockedSynth::noteOn(std::int32_t presetIndex, std::int32_t midiNote, float velocity)
{
    locked([&](SoundFontSynth& synth) { synth.noteOn(presetIndex, midiNote, velocity); });
}

void LockedSynth::noteOff(std::int32_t midiNote)
{
    locked([&](SoundFontSynth& synth) { synth.noteOff(midiNote); });
}

void LockedSynth::render(float* destination, std::int32_t frames)
{
    // Without a synthesizer destination is left untouched, so it must already hold valid samples.
    locked([&](SoundFontSynth& synth) { synth.render(destination, frames); });
}

std::int32_t LockedSynth::findPreset(std::int32_t bank, std::int32_t number)
{
    std::int32_t found = 0;
    locked([&](SoundFontSynth& synth) { found = synth.findPreset(bank, number); });
    return found;
}

double LockedSynth::sampleRate()
{
    // Stays 0.0 without a synthesizer, so check before dividing by it.
    double rate_Hz = 0.0;
    locked([&](SoundFontSynth& synth) { rate_Hz = synth.sampleRate(); });
    return rate_Hz;
}

std::vector<SoundFontSynth::Preset> LockedSynth::presets()
{
    std::vector<SoundFontSynth::Preset> all;
    // Filled under the lock; the caller gets its own list.
    locked([&](SoundFontSynth& synth) { all = synth.presets(); });
    return all;
}

std::int32_t LockedSynth::activeVoices()
{
    std::int32_t voices = 0;
    locked([&](SoundFontSynth& synth) { voices = synth.activeVoices(); });
    return voices;
}

} // namespace audio
