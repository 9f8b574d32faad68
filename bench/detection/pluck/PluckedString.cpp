/*
 * Synthesizes plucked strings by adding up decaying sine partials. `render` mixes every pluck into
 * one buffer of doubles, passes the mix through the preset's body filters, scales it to a fixed
 * peak and finally adds a faint hiss. `addPluck` takes its partials from `partialFrequencies_Hz`,
 * which stretches them by the stiffness from `inharmonicity`. All randomness comes from generators
 * seeded by the caller's seed, so the same preset, rate, plucks and seed give the same samples on
 * the same build.
 */
#include "PluckedString.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace pluck {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kOpenStrings[] = {40, 45, 50, 55, 59, 64}; // standard tuning, low E to high E
// Index into `kOpenStrings`: 0 to 2 use the wound stiffness, 3 to 5 the plain one.
constexpr int kFirstPlainString = 3;
constexpr int kMostPartials = 80;
constexpr double kHighestPartial = 0.45; // of the rate: no partial near Nyquist
constexpr double kGlideTime_s = 0.08;    // tension settles within a few tens of ms
constexpr double kAttack_s = 0.001;      // a pick leaves the string within about a millisecond
constexpr double kNoiseTime_s = 0.003;
constexpr double kPeakAmplitude = 0.63; // -4 dBFS: the loudest pluck of a render
constexpr double kQuietest = 1e-5;      // -100 dB: a partial below this is over
constexpr double kFade_s = 0.02;
constexpr double kNoiseFloor = 1e-5; // RMS, -100 dBFS: a good 24-bit interface's own noise

double frequencyOf(int midiNote)
{
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// 1200 cents give 2, and 4 cents about 1.0023.
double centsRatio(double cents)
{
    return std::pow(2.0, cents / 1200.0);
}

// The stiff string's partial n, with the fundamental kept at f1.
double stretched(double f1, int n, double b)
{
    // Dividing by 1 + b makes n = 1 come out at exactly f1. With b = 1e-4, partial 10 lies at
    // about 10.05 f1 instead of 10 f1.
    return n * f1 * std::sqrt((1.0 + b * n * n) / (1.0 + b));
}

// A peaking filter (the audio EQ cookbook's): a body mode boosts and rings around its frequency.
struct Biquad {
    double b0, b1, b2, a1, a2;
    // The last two inputs and outputs. They carry over from sample to sample, so each pass over a
    // signal needs a fresh filter.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    Biquad(const Resonance& r, double rate_Hz)
    {
        // Divided by 40, not 20, because the gain at the centre is a squared: 9 dB gives a = 1.68
        // and a peak gain of 2.82.
        const double a = std::pow(10.0, r.gain_dB / 40.0);
        // Keeps the centre below Nyquist at low rates: a 9000 Hz mode at a 16 kHz rate is moved to
        // 7200 Hz.
        const double w = 2.0 * kPi * std::min(r.frequency_Hz, 0.45 * rate_Hz) / rate_Hz;
        const double alpha = std::sin(w) / (2.0 * r.q);
        const double a0 = 1.0 + alpha / a;
        b0 = (1.0 + alpha * a) / a0;
        b1 = -2.0 * std::cos(w) / a0;
        b2 = (1.0 - alpha * a) / a0;
        a1 = b1;
        a2 = (1.0 - alpha / a) / a0;
    }

    // A 12 dB/octave high-pass (Q 0.707) at frequency_Hz.
    static Biquad highPass(double frequency_Hz, double rate_Hz)
    {
        // Built only to get an object with cleared history; all five coefficients are replaced
        // below.
        Biquad filter({frequency_Hz, 1.0, 0.0}, rate_Hz);
        const double w = 2.0 * kPi * frequency_Hz / rate_Hz;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        // b0 + b1 + b2 is zero, so a constant offset is removed completely.
        filter.b0 = (1.0 + std::cos(w)) / 2.0 / a0;
        filter.b1 = -(1.0 + std::cos(w)) / a0;
        filter.b2 = filter.b0;
        filter.a1 = -2.0 * std::cos(w) / a0;
        filter.a2 = (1.0 - alpha) / a0;
        return filter;
    }

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value must be moved before the newer one is overwritten.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

// Built on the first call and kept for the life of the program, so references and pointers into
// the list stay valid.
const std::vector<StringPreset>& stringPresets()
{
    // Body modes from published guitar measurements in spirit (air mode near 100 Hz, top plate
    // near 200 Hz), not copied from any one instrument.
    static const std::vector<StringPreset> presets = {
        {.name = "steel",
         .inharmonicityWound = 2.5e-5,
         .inharmonicityPlain = 1.0e-4,
         .pluckPosition = 0.18,
         .spectralSlope = 1.0,
         .decayE2_s = 7.0,
         .decayExponent = 0.7,
         .partialDamping = 0.6,
         .attackNoise = 0.06,
         .pitchGlide_cents = 4.0,
         .release_s = 0.10,
         .radiationCut_Hz = 80.0,
         .body = {{100, 6, 9}, {205, 8, 6}, {400, 4, 3}, {3000, 1, 3}}},
        {.name = "nylon",
         .inharmonicityWound = 1.5e-5,
         .inharmonicityPlain = 5.0e-5,
         .pluckPosition = 0.22,
         .spectralSlope = 1.3,
         .decayE2_s = 5.0,
         .decayExponent = 0.8,
         .partialDamping = 2.0,
         .attackNoise = 0.03,
         .pitchGlide_cents = 6.0,
         .release_s = 0.10,
         .radiationCut_Hz = 80.0,
         .body = {{95, 5, 10}, {190, 7, 5}, {450, 3, 2}, {5000, 0.7, -6}}},
        {.name = "electric",
         .inharmonicityWound = 3.0e-5,
         .inharmonicityPlain = 1.2e-4,
         .pluckPosition = 0.12,
         .pickupPosition = 0.16,
         .spectralSlope = 1.6,
         .decayE2_s = 9.0,
         .decayExponent = 0.5,
         .partialDamping = 0.4,
         .attackNoise = 0.02,
         .pitchGlide_cents = 3.0,
         .release_s = 0.15,
         .body = {{3500, 2.5, 7}, {9000, 0.7, -12}}},
        {.name = "mandolin",
         .inharmonicityWound = 1.5e-4,
         .inharmonicityPlain = 4.0e-4,
         .pluckPosition = 0.10,
         .spectralSlope = 0.8,
         .decayE2_s = 2.5,
         .decayExponent = 0.6,
         .partialDamping = 0.5,
         .attackNoise = 0.12,
         .pitchGlide_cents = 5.0,
         .courseDetune_cents = 3.0,
         .release_s = 0.08,
         .radiationCut_Hz = 180.0,
         .body = {{380, 6, 8}, {750, 5, 5}, {2500, 2, 4}}},
        {.name = "bass",
         .inharmonicityWound = 2.0e-5,
         .inharmonicityPlain = 8.0e-5,
         .pluckPosition = 0.25,
         .spectralSlope = 1.2,
         .decayE2_s = 8.0,
         .decayExponent = 0.7,
         .partialDamping = 1.5,
         .attackNoise = 0.04,
         .pitchGlide_cents = 4.0,
         .release_s = 0.10,
         .radiationCut_Hz = 60.0,
         .body = {{85, 4, 14}, {170, 5, 8}, {2000, 1, -4}}},
    };
    return presets;
}

// Needs the exact name and returns null for an unknown one. The pointer refers to the shared list
// and is not the caller's to free.
const StringPreset* findPreset(const std::string& name)
{
    for (const auto& preset : stringPresets())
        if (preset.name == name)
            return &preset;
    return nullptr;
}

PluckedString::PluckedString(StringPreset preset, double sampleRate_Hz)
    : preset_(std::move(preset)), sampleRate_Hz_(sampleRate_Hz)
{
}

double PluckedString::inharmonicity(int midiNote) const
{
    // Played on the highest string it lies on, as near the nut as it can be.
    int string = 0;
    // The open strings rise in pitch, so the last match is the highest string that can play the
    // note. A note below 40 stays on string 0.
    for (int s = 0; s < 6; ++s)
        if (kOpenStrings[s] <= midiNote)
            string = s;
    const double open = string < kFirstPlainString ? preset_.inharmonicityWound : preset_.inharmonicityPlain;
    // Stiffness grows with the square of the frequency ratio, as fretting shortens the string.
    // Note 76 is an octave above open string 64, so it gets four times the plain value.
    const double ratio = frequencyOf(midiNote) / frequencyOf(kOpenStrings[string]);
    return open * ratio * ratio;
}

std::vector<double> PluckedString::partialFrequencies_Hz(int midiNote) const
{
    const double f1 = frequencyOf(midiNote);
    const double b = inharmonicity(midiNote);
    std::vector<double> partials;
    for (int n = 1; n <= kMostPartials; ++n) {
        // Frequencies rise with n, so the first one too high ends the list. For steel at 48 kHz
        // the limit is 21600 Hz: note 88 keeps 14 partials, where a string without stiffness would
        // keep 16.
        const double f = stretched(f1, n, b);
        if (f >= kHighestPartial * sampleRate_Hz_)
            break;
        partials.push_back(f);
    }
    return partials;
}

// Adds one pluck to what `out` already holds, so plucks may overlap. The random draws come in a
// fixed order (place, decay, phases, noise); adding or moving one changes every render made with
// the same seed.
void PluckedString::addPluck(std::vector<double>& out, const Pluck& pluck, std::uint32_t seed) const
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    const double rate = sampleRate_Hz_;
    // The lower limit keeps a pluck of velocity 0 faintly audible and the amplitude above zero.
    const double force = std::clamp(pluck.velocity / 127.0, 0.05, 1.0);
    const double amplitude = std::pow(force, 1.5);
    const double slope = preset_.spectralSlope - 0.4 * (force - 0.5); // a harder pluck is brighter
    const double place = preset_.pluckPosition * (1.0 + 0.1 * spread(random));
    const double f1 = frequencyOf(pluck.midiNote);
    // Higher notes die sooner. An octave above E2 with an exponent of 0.7 the time is multiplied
    // by 0.62, so steel's 7 s become about 4.3 s, before the random 10 percent either way.
    const double decay1_s = preset_.decayE2_s * std::pow(frequencyOf(40) / f1, preset_.decayExponent) *
                            (1.0 + 0.1 * spread(random));
    // The glide grows with the square of the force: a preset value of 4 cents gives 4 at full
    // force and 1 at half.
    const double glide = centsRatio(preset_.pitchGlide_cents * force * force) - 1.0;
    const auto first = static_cast<std::size_t>(std::llround(pluck.start_s * rate));
    // Counted from the start of the pluck, not of the buffer, like the index i in the loops below.
    const auto held = static_cast<std::size_t>(std::llround(pluck.hold_s * rate));
    if (first >= out.size())
        return;

    // Starts at 1 + glide and settles towards 1. It covers the rest of the buffer, so its size
    // also limits the loops below.
    std::vector<double> ratio(out.size() - first); // the glide, shared by every partial
    for (std::size_t i = 0; i < ratio.size(); ++i)
        ratio[i] = 1.0 + glide * std::exp(-static_cast<double>(i) / (kGlideTime_s * rate));

    const int courses = preset_.courseDetune_cents != 0.0 ? 2 : 1;
    const auto partials = partialFrequencies_Hz(pluck.midiNote);
    for (int course = 0; course < courses; ++course) {
        // Either side of the note, so that the pair still sounds at its pitch.
        const double detune = courses == 1 ? 1.0 : centsRatio((course - 0.5) * preset_.courseDetune_cents);
        for (std::size_t k = 0; k < partials.size(); ++k) {
            const int n = static_cast<int>(k) + 1;
            // A partial with a node at the plucking point is hardly excited: at a place of 0.25
            // partial 4 vanishes. The slope then weakens the higher partials.
            double weight = std::sin(n * kPi * place) / std::pow(n, slope);
            // A pickup likewise hears nothing of a partial that has a node above it.
            if (preset_.pickupPosition > 0.0)
                weight *= std::sin(n * kPi * preset_.pickupPosition);
            // Shared between the courses, so a detuned pair is not twice as loud as a single
            // string.
            weight *= amplitude / courses;
            const double f = partials[k] * detune;
            // Damping grows with the square of the distance from the fundamental in kHz. With 0.6,
            // a partial 2 kHz above it decays 3.4 times as fast.
            const double t60_s = decay1_s / (1.0 + preset_.partialDamping * std::pow((f - f1) / 1000.0, 2.0));
            // Gain per sample that brings the level down by 60 dB in `t60_s`.
            const double ringing = std::pow(10.0, -3.0 / (t60_s * rate));
            // The shorter of the two times, so that releasing a note never makes a fast partial
            // ring longer.
            const double damped = std::pow(10.0, -3.0 / (std::min(t60_s, preset_.release_s) * rate));
            // The sign is kept apart so that the level stays positive and can be compared with the
            // threshold below.
            double level = std::abs(weight);
            const double sign = weight < 0 ? -1.0 : 1.0;
            // The first course starts at phase zero, the second at a random phase. The number is
            // drawn for both, so the sequence of draws does not depend on the course.
            double phase = 2.0 * kPi * spread(random) * (course == 0 ? 0.0 : 1.0);
            const double step = 2.0 * kPi * f / rate;
            // Once quiet, the partial fades out over kFade_s rather than stopping: a step, however
            // small, is a click to a detector that follows the input's level.
            const auto fadeLength = static_cast<std::size_t>(kFade_s * rate);
            std::size_t fading = 0;
            for (std::size_t i = 0; i < ratio.size() && fading < fadeLength; ++i) {
                // A raised cosine from 0 to 1: at 48 kHz it lasts 48 samples and passes 0.5 at
                // sample 24.
                const double attack =
                    i < kAttack_s * rate ? 0.5 - 0.5 * std::cos(kPi * i / (kAttack_s * rate)) : 1.0;
                const double fade = 1.0 - static_cast<double>(fading) / fadeLength;
                out[first + i] += sign * level * attack * fade * std::sin(phase);
                // The phase is summed step by step because the frequency changes during the glide;
                // computing it from the time alone would give the wrong pitch.
                phase += step * ratio[i];
                level *= i < held ? ringing : damped;
                // Once begun, the fade runs to its end, 960 samples at 48 kHz, and then stops the
                // loop. The threshold follows the amplitude, so soft plucks keep as many partials
                // as their weights allow.
                if (fading > 0 || level < kQuietest * amplitude)
                    ++fading;
            }
        }
    }

    // Pick noise: a short burst, high-passed, like the plectrum scraping off the string.
    double previous = 0.0, noiseLevel = preset_.attackNoise * amplitude;
    const double fade = std::exp(-1.0 / (kNoiseTime_s * rate));
    for (std::size_t i = 0; i < ratio.size() && noiseLevel > kQuietest * kQuietest; ++i) {
        const double white = spread(random);
        // Subtracting the previous random value is the high-pass: it cancels slow changes and
        // keeps fast ones.
        out[first + i] += noiseLevel * (white - previous);
        previous = white;
        noiseLevel *= fade;
    }
}

// Filters the finished mix in place, one stage after another, so overlapping plucks share one body
// and its ringing carries on from one to the next.
void PluckedString::applyBody(std::vector<double>& samples) const
{
    if (preset_.radiationCut_Hz > 0.0) {
        Biquad cut = Biquad::highPass(preset_.radiationCut_Hz, sampleRate_Hz_);
        for (auto& s : samples)
            s = cut(s);
    }
    for (const auto& resonance : preset_.body) {
        Biquad filter(resonance, sampleRate_Hz_);
        for (auto& s : samples)
            s = filter(s);
    }
}

std::vector<float> PluckedString::render(const std::vector<Pluck>& plucks, double duration_s,
                                         std::uint32_t seed) const
{
    std::vector<double> mix(static_cast<std::size_t>(duration_s * sampleRate_Hz_), 0.0);
    // Gives each pluck a seed of its own, so equal plucks in one render still differ slightly.
    // Unsigned arithmetic simply wraps for large seeds.
    for (std::size_t i = 0; i < plucks.size(); ++i)
        addPluck(mix, plucks[i], seed * 7919u + static_cast<std::uint32_t>(i));
    applyBody(mix);
    double peak = 0.0;
    for (double s : mix)
        peak = std::max(peak, std::abs(s));
    // An all-zero mix keeps a gain of 1 instead of dividing by zero. Since every render reaches
    // the same peak, velocity changes loudness only between plucks of the same render.
    const double gain = peak > 0.0 ? kPeakAmplitude / peak : 1.0;
    // A converter's own noise: no real input is ever digitally silent between notes.
    std::mt19937 random(seed);
    // Added after the gain, so its level does not depend on how loud the plucks were.
    std::normal_distribution<double> hiss(0.0, kNoiseFloor);
    std::vector<float> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(),
                   [&](double s) { return static_cast<float>(gain * s + hiss(random)); });
    return samples;
}

} // namespace pluck
