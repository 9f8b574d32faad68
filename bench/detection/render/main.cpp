// detection-render: writes one rising sequence of plucked guitar notes to a WAV file, for the
// accuracy measurement. Usage:
//   detection-render OUT.wav RATE_HZ PROGRAM FIRST_MIDI LAST_MIDI SPACING_S [PEAK_DBFS]
// Pluck i (note FIRST_MIDI + i) starts at 0.5 + i * SPACING_S seconds and is held for
// 0.7 * SPACING_S. With PEAK_DBFS the whole file is scaled to that peak.

#include "support/RenderedGuitar.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 7 && argc != 8) {
        std::fputs(
            "Usage: detection-render OUT.wav RATE_HZ PROGRAM FIRST_MIDI LAST_MIDI SPACING_S [PEAK_DBFS]\n",
            stderr);
        return 2;
    }
    try {
        const int rate = std::stoi(argv[2]);
        const int program = std::stoi(argv[3]);
        const int first = std::stoi(argv[4]);
        const int last = std::stoi(argv[5]);
        const double spacing = std::stod(argv[6]);
        std::vector<test::RenderedGuitar::Pluck> plucks;
        for (int note = first; note <= last; ++note)
            plucks.push_back({note, 0.5 + (note - first) * spacing, 0.7 * spacing, 100});
        test::RenderedGuitar guitar(rate, program);
        auto samples = guitar.sequence(plucks, 1.0 + (last - first + 1) * spacing);
        if (argc == 8)
            test::scaleToPeak(samples, std::stod(argv[7]));
        std::string error;
        if (!test::writeWav(argv[1], samples, rate, &error)) {
            std::fprintf(stderr, "detection-render: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "detection-render: %s\n", e.what());
        return 1;
    }
    return 0;
}
