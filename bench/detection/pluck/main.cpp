// detection-pluck: modelled plucked strings and the conditions bench/detection-accuracy hears
// them (and the SoundFont renderings) under.
//   detection-pluck render OUT.wav RATE_HZ PRESET PLUCKS.txt SEED
//   detection-pluck hum OUT.wav RATE_HZ SECONDS MAINS_HZ
//   detection-pluck vibrato IN.f32 OUT.wav RATE_HZ SPEED_HZ DEPTH_CENTS
//   detection-pluck partials PRESET MIDI_NOTE RATE_HZ
//   detection-pluck play PRESET CLIENT    (into JACK as CLIENT:left; FluidSynth's commands on stdin)
// PLUCKS.txt is detection-render's: start (s), hold (s), MIDI note, velocity, a line each; the
// render ends two seconds after the last release. IN.f32 is raw mono 32-bit float samples.

#include "Conditions.h"
#include "JackPlayer.h"
#include "PluckedString.h"
#include "support/RenderedGuitar.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fputs("Usage: detection-pluck render OUT.wav RATE_HZ PRESET PLUCKS.txt SEED\n"
               "       detection-pluck hum OUT.wav RATE_HZ SECONDS MAINS_HZ\n"
               "       detection-pluck vibrato IN.f32 OUT.wav RATE_HZ SPEED_HZ DEPTH_CENTS\n"
               "       detection-pluck partials PRESET MIDI_NOTE RATE_HZ\n"
               "       detection-pluck play PRESET CLIENT\n",
               stderr);
    return 2;
}

const pluck::StringPreset& preset(const std::string& name)
{
    if (const auto* found = pluck::findPreset(name))
        return *found;
    std::string known;
    for (const auto& p : pluck::stringPresets())
        known += " " + p.name;
    throw std::runtime_error("no preset " + name + " (presets:" + known + ")");
}

int write(const char* path, const std::vector<float>& samples, int rate)
{
    std::string error;
    if (!test::writeWav(path, samples, rate, &error)) {
        std::fprintf(stderr, "detection-pluck: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int render(char** argv)
{
    const int rate = std::stoi(argv[3]);
    std::ifstream list(argv[5]);
    std::vector<pluck::PluckedString::Pluck> plucks;
    pluck::PluckedString::Pluck p;
    double end_s = 0.0;
    while (list >> p.start_s >> p.hold_s >> p.midiNote >> p.velocity) {
        plucks.push_back(p);
        end_s = std::max(end_s, p.start_s + p.hold_s);
    }
    if (plucks.empty())
        throw std::runtime_error(std::string("no plucks in ") + argv[5]);
    const pluck::PluckedString string(preset(argv[4]), rate);
    return write(argv[2], string.render(plucks, end_s + 2.0, static_cast<std::uint32_t>(std::stoul(argv[6]))),
                 rate);
}

int vibrato(char** argv)
{
    std::ifstream in(argv[2], std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + argv[2]);
    std::vector<float> samples;
    float s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
        samples.push_back(s);
    const int rate = std::stoi(argv[4]);
    return write(argv[3], pluck::vibrato(samples, rate, std::stod(argv[5]), std::stod(argv[6])), rate);
}

int play(const std::string& name, const std::string& client)
{
    pluck::JackPlayer player(preset(name), client);
    if (!player.isOpen()) {
        std::fprintf(stderr, "detection-pluck: %s\n", player.lastError().c_str());
        return 1;
    }
    for (std::string line; std::getline(std::cin, line);)
        if (!player.command(line))
            std::fprintf(stderr, "detection-pluck: not a command: %s\n", line.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "render" && argc == 7)
            return render(argv);
        if (mode == "hum" && argc == 6) {
            const int rate = std::stoi(argv[3]);
            return write(argv[2], pluck::mainsHum(rate, std::stod(argv[4]), std::stod(argv[5])), rate);
        }
        if (mode == "vibrato" && argc == 7)
            return vibrato(argv);
        if (mode == "play" && argc == 4)
            return play(argv[2], argv[3]);
        if (mode == "partials" && argc == 5) {
            const pluck::PluckedString string(preset(argv[2]), std::stod(argv[4]));
            for (double f : string.partialFrequencies_Hz(std::stoi(argv[3])))
                std::printf("%.3f\n", f);
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "detection-pluck: %s\n", e.what());
        return 1;
    }
}
