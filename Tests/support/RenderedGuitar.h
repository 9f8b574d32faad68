#pragma once

#include "support/TestPaths.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Plucked guitar notes rendered with FluidSynth, for tests that need real guitar sound rather
// than sine waves.
//
// What each render holds:
// - SoundFont: TimGM6mb (generalMidiSoundFont(), not default-GM.sf2: another bank's guitars
//   sound different), bank 0, one of the General MIDI guitar programs below, on MIDI channel 0.
// - Mono 32-bit float samples (the synthesizer's left channel), at the rate asked for.
// - Reverb and chorus off; synth.gain kRealisticGain, which puts a velocity-100 pluck at
//   roughly -11 to -6 dBFS peak depending on note and program, a realistic interface level.
// - Each pluck is a note-on at its start time, held hold_s seconds, then released; silence
//   before the first pluck and after the release tails.
//
// Construction throws std::runtime_error when the SoundFont or the synthesizer is missing.
class RenderedGuitar {
public:
    // General MIDI guitar programs (zero-based program numbers).
    static constexpr int kNylonGuitar = 24;
    static constexpr int kSteelGuitar = 25;
    static constexpr int kJazzGuitar = 26;
    static constexpr int kCleanGuitar = 27;
    static constexpr double kRealisticGain = 2.0;

    struct Pluck {
        int midiNote = 40;
        double start_s = 0.0;
        double hold_s = 1.5;
        int velocity = 100;
    };

    // Another SoundFont than TimGM6mb serves measurements that must not fit one bank.
    explicit RenderedGuitar(double sampleRate_Hz, int program = kSteelGuitar, double gain = kRealisticGain,
                            const std::filesystem::path& soundFont = generalMidiSoundFont());
    ~RenderedGuitar();
    RenderedGuitar(const RenderedGuitar&) = delete;
    RenderedGuitar& operator=(const RenderedGuitar&) = delete;

    // One pluck of midiNote after leadIn_s seconds of silence, duration_s seconds in all.
    std::vector<float> note(int midiNote, double duration_s = 2.0, double leadIn_s = 0.25,
                            int velocity = 100);

    // Several plucks in one stream of duration_s seconds (plucks sorted by start time).
    std::vector<float> sequence(const std::vector<Pluck>& plucks, double duration_s);

    double sampleRate() const { return sampleRate_Hz; }
    int program() const { return programNumber; }

private:
    struct Synth;
    void renderInto(std::vector<float>& out, std::size_t from, std::size_t to);

    double sampleRate_Hz;
    int programNumber;
    std::unique_ptr<Synth> synth;
};

// Writes mono float samples as a 32-bit float WAV file; false with a reason in error otherwise.
bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate_Hz,
              std::string* error = nullptr);

// Scales samples so their peak is peak_dBFS (no change for silence).
void scaleToPeak(std::vector<float>& samples, double peak_dBFS);

} // namespace test
