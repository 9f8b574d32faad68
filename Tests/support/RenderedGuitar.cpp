/*
 * Renders plucked notes offline through FluidSynth into mono float buffers, and offers helpers to
 * write such a buffer as a WAV file and to scale it to a peak level. note() is a one-pluck
 * sequence(). sequence() turns plucks into note-on and note-off events sorted by sample position,
 * then alternates between rendering up to an event and applying it, which places each event on its
 * exact sample. Successive calls share one synthesizer, so they must not overlap.
 */
#include "support/RenderedGuitar.h"

#include <algorithm>
#include <cmath>
#include <fluidsynth.h>
#include <sndfile.h>
#include <stdexcept>

namespace test {

// Owns the FluidSynth handles. The synthesizer goes before the settings it was created from, and
// the null checks cover a constructor that threw halfway.
struct RenderedGuitar::Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // Takes the right channel, which FluidSynth always writes; only the left one reaches the
    // output.
    std::vector<float> right;

    ~Synth()
    {
        if (synth != nullptr)
            delete_fluid_synth(synth);
        if (settings != nullptr)
            delete_fluid_settings(settings);
    }
};

RenderedGuitar::RenderedGuitar(double sampleRate, int program, double gain,
                               const std::filesystem::path& soundFont)
    : sampleRate_Hz(sampleRate), programNumber(program), synth(std::make_unique<Synth>())
{
    // Keep FluidSynth's own messages (such as missing audio drivers) out of test output.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, nullptr, nullptr);

    synth->settings = new_fluid_settings();
    if (synth->settings == nullptr)
        throw std::runtime_error("FluidSynth settings could not be created");
    fluid_settings_setnum(synth->settings, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(synth->settings, "synth.gain", gain);
    fluid_settings_setint(synth->settings, "synth.reverb.active", 0);
    fluid_settings_setint(synth->settings, "synth.chorus.active", 0);
    fluid_settings_setint(synth->settings, "synth.cpu-cores", 1);
    synth->synth = new_fluid_synth(synth->settings);
    if (synth->synth == nullptr)
        throw std::runtime_error("FluidSynth synthesizer could not be created");
    if (fluid_synth_sfload(synth->synth, soundFont.c_str(), 1) == FLUID_FAILED)
        throw std::runtime_error("SoundFont could not be loaded: " + soundFont.string());
    if (fluid_synth_program_change(synth->synth, 0, program) != FLUID_OK)
        throw std::runtime_error("Guitar program could not be selected: " + std::to_string(program));
}

RenderedGuitar::~RenderedGuitar() = default;

// Fills out[from, to) and advances the synthesizer's clock by as many frames, so ranges must be
// rendered in order and without gaps. An empty range does nothing.
void RenderedGuitar::renderInto(std::vector<float>& out, std::size_t from, std::size_t to)
{
    constexpr std::size_t block = 512;
    while (from < to) {
        const std::size_t count = std::min(block, to - from);
        synth->right.resize(count);
        fluid_synth_write_float(synth->synth, static_cast<int>(count), out.data() + from, 0, 1,
                                synth->right.data(), 0, 1);
        from += count;
    }
}

std::vector<float> RenderedGuitar::note(int midiNote, double duration_s, double leadIn_s, int velocity)
{
    // The hold is cut to what is left after the lead-in: 1.0 s with a 0.2 s lead-in holds for 0.8
    // s, while 3.0 s holds for 1.5 s and then rings out.
    return sequence({Pluck{midiNote, leadIn_s, std::min(1.5, duration_s - leadIn_s), velocity}}, duration_s);
}

std::vector<float> RenderedGuitar::sequence(const std::vector<Pluck>& plucks, double duration_s)
{
    struct Event {
        std::size_t at;
        bool on;
        const Pluck* pluck;
    };
    std::vector<Event> events;
    // Rounds to the nearest sample and clamps negative times to 0; 0.5 s at 44100 Hz gives 22050.
    const auto toSample = [this](double seconds) {
        return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate_Hz));
    };
    for (const Pluck& pluck : plucks) {
        events.push_back({toSample(pluck.start_s), true, &pluck});
        events.push_back({toSample(pluck.start_s + pluck.hold_s), false, &pluck});
    }
    // Stability matters for events on the same sample: a pluck's on stays ahead of its own off,
    // and the off of an earlier listed pluck comes before the on of a later one, so a repeated
    // note is not silenced at once.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });

    // Every render starts from silence, whatever rang before.
    fluid_synth_all_sounds_off(synth->synth, -1);
    std::vector<float> out(toSample(duration_s), 0.0f);
    std::size_t position = 0;
    for (const Event& event : events) {
        // Events beyond the end are clamped to it, so they render nothing more but are still sent
        // to the synthesizer.
        const std::size_t at = std::min(event.at, out.size());
        renderInto(out, position, at);
        position = at;
        if (event.on)
            fluid_synth_noteon(synth->synth, 0, event.pluck->midiNote, event.pluck->velocity);
        else
            fluid_synth_noteoff(synth->synth, 0, event.pluck->midiNote);
    }
    // Renders what still rings after the last event, or the whole buffer when there are no plucks.
    renderInto(out, position, out.size());
    fluid_synth_all_sounds_off(synth->synth, -1);
    return out;
}

bool writeWav(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate_Hz,
              std::string* error)
{
    SF_INFO info{};
    info.samplerate = sampleRate_Hz;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        if (error != nullptr)
            *error = sf_strerror(nullptr);
        return false;
    }
    // With one channel a frame is a single sample, so the vector's size is the frame count.
    const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    const bool ok = written == static_cast<sf_count_t>(samples.size());
    if (!ok && error != nullptr)
        *error = sf_strerror(file);
    // sf_close stands first so that the file is closed even after a short write; a failed close
    // also makes the result false.
    return sf_close(file) == 0 && ok;
}

void scaleToPeak(std::vector<float>& samples, double peak_dBFS)
{
    float peak = 0.0f;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    // Silence or an empty buffer has no peak to scale and would divide by zero.
    if (peak == 0.0f)
        return;
    // For a target of -20 dBFS and a peak of 0.5 the factor is 0.1 / 0.5 = 0.2.
    const auto factor = static_cast<float>(std::pow(10.0, peak_dBFS / 20.0) / peak);
    for (float& s : samples)
        s *= factor;
}

} // namespace test
