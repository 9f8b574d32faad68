#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pluck {

// A resonance of the instrument's body or pickup, applied to the whole string sound.
struct Resonance {
    double frequency_Hz = 100.0;
    double q = 4.0;
    double gain_dB = 6.0;
};

// What makes one modelled instrument sound like itself. Inharmonicity is the stiffness
// coefficient B of f_n = n f_1 sqrt(1 + B n^2) on an open string; stopping it at a fret
// shortens it, so B grows with the square of the fretted frequency.
struct StringPreset {
    std::string name;
    double inharmonicityWound = 3e-5; // B of the open wound strings (E2, A2, D3)
    double inharmonicityPlain = 1e-4; // B of the open plain strings (G3, B3, E4)
    double pluckPosition = 0.2;       // from the bridge, as a fraction of the string's length
    double pickupPosition = 0.0;      // a magnetic pickup's place likewise; 0 for an acoustic body
    double spectralSlope = 1.0;       // partial n starts at 1/n^slope (before pluck position)
    double decayE2_s = 6.0;           // T60 of an open low E's fundamental
    double decayExponent = 0.6;       // T60 of the fundamental falls as (82 Hz / f)^exponent
    double partialDamping =
        1.0; // T60 of partial n is the fundamental's over 1 + damping ((f_n - f_1) / 1 kHz)^2
    double attackNoise = 0.05;       // pick noise, amplitude against the string's first peak
    double pitchGlide_cents = 4.0;   // a hard pluck starts sharp by this much (tension), gliding down
    double courseDetune_cents = 0.0; // doubled courses (mandolin): the pair this far apart; 0 for one
    double release_s = 0.12;         // T60 once the hand damps the string
    double radiationCut_Hz = 0.0;    // a body radiates little below its air mode: a 12 dB/octave
                                     // high-pass here; 0 for a pickup, which hears the string itself
    std::vector<Resonance> body;
};

// The instruments the detection bench hears: "steel", "nylon", "electric", "mandolin", "bass".
const std::vector<StringPreset>& stringPresets();
const StringPreset* findPreset(const std::string& name);

// A plucked stiff string by modal synthesis: every partial is a decaying sinusoid at its
// stretched frequency, weighted by where the string was plucked (and picked up), then shaped
// by the body's resonances. Partials above 0.45 of the rate are left out, so nothing aliases.
// A render peaks at -4 dBFS over a converter's noise floor of -100 dBFS RMS.
class PluckedString {
public:
    struct Pluck {
        double start_s = 0.0;
        double hold_s = 1.0;
        int midiNote = 40;
        int velocity = 100;
    };

    PluckedString(StringPreset preset, double sampleRate_Hz);

    // The partials' frequencies of midiNote as this instrument plays it (the first is the note's pitch).
    std::vector<double> partialFrequencies_Hz(int midiNote) const;

    // All plucks mixed into duration_s seconds; seed varies each pluck a little (place, decay).
    std::vector<float> render(const std::vector<Pluck>& plucks, double duration_s, std::uint32_t seed) const;

private:
    double inharmonicity(int midiNote) const;
    void addPluck(std::vector<double>& out, const Pluck& pluck, std::uint32_t seed) const;
    void applyBody(std::vector<double>& samples) const;

    StringPreset preset_;
    double sampleRate_Hz_;
};

} // namespace pluck
