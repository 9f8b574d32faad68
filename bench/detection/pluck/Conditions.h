#pragma once

#include <vector>

namespace pluck {

// Mains hum as a cheap interface picks it up: the mains frequency and its first ten harmonics
// (odd ones strong, as a rectifier's buzz), at an RMS of 1.
std::vector<float> mainsHum(double sampleRate_Hz, double duration_s, double mains_Hz);

// Vibrato by a delay swept sinusoidally: the pitch swings depth_cents either side of its own
// at speed_Hz, with timing moved by under a millisecond.
std::vector<float> vibrato(const std::vector<float>& samples, double sampleRate_Hz, double speed_Hz,
                           double depth_cents);

} // namespace pluck
