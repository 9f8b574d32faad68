// What a SoundFont costs in memory: the process's proportional set size (PSS) before and after
// loading it, once with every sample of the bank read (how the synthesizer was set up before)
// and once as the app loads it now (only the guitar preset's samples). Each load runs in a
// child process of its own, so nothing of one is counted in the other.
//
// Usage: soundfont-memory FILE.sf2...
#include "audio/SoundFontSynth.h"

#include <cstdio>
#include <fluidsynth.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kGuitarBank = 0;
constexpr int kGuitarProgram = 26;

long pss_kB()
{
    std::ifstream in("/proc/self/smaps_rollup");
    in.ignore(1 << 20, '\n'); // the address range of the rollup
    std::string key;
    long value = 0;
    while (in >> key >> value) {
        if (key == "Pss:") {
            return value;
        }
        in.ignore(1 << 20, '\n');
    }
    return -1;
}

void renderANote(fluid_synth_t* synth)
{
    std::vector<float> block(2 * 512);
    fluid_synth_noteon(synth, 0, 52, 127);
    for (int i = 0; i < 20; ++i) {
        fluid_synth_write_float(synth, 512, block.data(), 0, 2, block.data(), 1, 2);
    }
}

// Every figure counts from the same point: FluidSynth's library loaded, no synthesizer yet.
long baseline_kB()
{
    delete_fluid_settings(new_fluid_settings());
    return pss_kB();
}

fluid_synth_t* plainSynth()
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    return new_fluid_synth(settings);
}

long noFont_kB(const char*)
{
    const long before = baseline_kB();
    renderANote(plainSynth());
    return pss_kB() - before;
}

long wholeBank_kB(const char* file)
{
    const long before = baseline_kB();
    fluid_synth_t* synth = plainSynth();
    const int font = fluid_synth_sfload(synth, file, 0);
    fluid_synth_program_select(synth, 0, font, kGuitarBank, kGuitarProgram);
    renderANote(synth);
    return pss_kB() - before;
}

long guitarOnly_kB(const char* file)
{
    const long before = baseline_kB();
    auto synth = audio::SoundFontSynth::load(file);
    if (!synth) {
        return -1;
    }
    const std::int32_t guitar = synth->findPreset(kGuitarBank, kGuitarProgram);
    synth->selectPreset(guitar);
    synth->noteOn(guitar, 52, 1.0f);
    std::vector<float> block(2 * 512);
    for (int i = 0; i < 20; ++i) {
        synth->render(block.data(), 512);
    }
    return pss_kB() - before;
}

long inChild(long (*measure)(const char*), const char* file)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const long kB = measure(file);
        _exit(write(pipeEnds[1], &kB, sizeof kB) == sizeof kB ? 0 : 1);
    }
    long kB = -1;
    if (read(pipeEnds[0], &kB, sizeof kB) != sizeof kB) {
        kB = -1;
    }
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return kB;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundfont-memory FILE.sf2...\n");
        return 2;
    }
    std::printf("synthesizer without a SoundFont: %.1f MB\n", inChild(noFont_kB, "") / 1024.0);
    std::printf("%-48s %12s %12s\n", "SoundFont (synthesizer included)", "whole bank", "guitar only");
    for (int i = 1; i < argc; ++i) {
        std::printf("%-48s %9.1f MB %9.1f MB\n", argv[i], inChild(wholeBank_kB, argv[i]) / 1024.0,
                    inChild(guitarOnly_kB, argv[i]) / 1024.0);
    }
    return 0;
}
