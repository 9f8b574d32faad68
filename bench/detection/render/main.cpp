// detection-render: writes plucked guitar notes to a WAV file, for the accuracy measurement.
// Usage:
//   detection-render OUT.wav RATE_HZ PROGRAM SOUNDFONT PLUCKS.txt
// PLUCKS.txt holds one pluck a line: start (s), hold (s), MIDI note, velocity. The file ends
// one second after the last release.

#include "support/RenderedGuitar.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fputs("Usage: detection-render OUT.wav RATE_HZ PROGRAM SOUNDFONT PLUCKS.txt\n", stderr);
        return 2;
    }
    try {
        const int rate = std::stoi(argv[2]);
        const int program = std::stoi(argv[3]);
        std::ifstream list(argv[5]);
        std::vector<test::RenderedGuitar::Pluck> plucks;
        double end_s = 0.0;
        test::RenderedGuitar::Pluck pluck;
        while (list >> pluck.start_s >> pluck.hold_s >> pluck.midiNote >> pluck.velocity) {
            plucks.push_back(pluck);
            end_s = std::max(end_s, pluck.start_s + pluck.hold_s);
        }
        if (plucks.empty()) {
            std::fprintf(stderr, "detection-render: no plucks in %s\n", argv[5]);
            return 2;
        }
        test::RenderedGuitar guitar(rate, program, test::RenderedGuitar::kRealisticGain, argv[4]);
        const auto samples = guitar.sequence(plucks, end_s + 1.0);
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
