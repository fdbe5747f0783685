// The game's sounds, synthesised: short tones with smooth envelopes, peaks near -3 dBFS.
#include "data_tools.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int rate = 22050;
constexpr double pi = 3.14159265358979323846;
constexpr double peak = 0.707;   // -3 dBFS
constexpr double fade_s = 0.006; // no clicks at either end

// One note: a frequency glide with a few harmonics under an attack-decay envelope.
struct note {
    double start_s, length_s, f0, f1, brightness, decay;
};

// Mix the notes, remove any DC, normalise to the peak and fade both ends.
sound render(const std::vector<note>& notes, double total_s) {
    std::vector<double> mix(static_cast<size_t>(total_s * rate), 0.0);
    for (const note& n : notes) {
        const size_t first = static_cast<size_t>(n.start_s * rate);
        const size_t count = static_cast<size_t>(n.length_s * rate);
        double phase = 0;
        for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double f = n.f0 + (n.f1 - n.f0) * (t / n.length_s);
            phase += 2 * pi * f / rate;
            const double attack = std::min(1.0, t / 0.004);
            const double env = attack * std::exp(-n.decay * t);
            double v = std::sin(phase) + n.brightness * std::sin(2 * phase) / 2 +
                       n.brightness * n.brightness * std::sin(3 * phase) / 3;
            mix[first + i] += env * v;
        }
    }
    double mean = 0;
    for (double v : mix) {
        mean += v;
    }
    mean /= static_cast<double>(mix.size());
    const size_t fade = static_cast<size_t>(fade_s * rate);
    double top = 1e-9;
    for (size_t i = 0; i < mix.size(); ++i) {
        mix[i] -= mean;
        if (i < fade) {
            mix[i] *= static_cast<double>(i) / fade;
        }
        if (mix.size() - 1 - i < fade) {
            mix[i] *= static_cast<double>(mix.size() - 1 - i) / fade;
        }
        top = std::max(top, std::fabs(mix[i]));
    }
    sound s;
    s.rate = rate;
    for (double v : mix) {
        s.frames.push_back(static_cast<int16_t>(std::lround(v * peak / top * 32767)));
    }
    return s;
}

} // namespace

// A bright tick: two high partials, gone in 0.1 s.
sound make_hit_sound() {
    return render({{0, 0.09, 1760, 1980, 0.6, 40}, {0, 0.09, 2637, 2637, 0.2, 60}}, 0.1);
}

// A low buzz: two detuned tones gliding down.
sound make_miss_sound() {
    return render({{0, 0.38, 196, 147, 1.0, 4}, {0, 0.38, 207, 155, 1.0, 4}}, 0.4);
}

// A rising C major arpeggio.
sound make_bonus_sound() {
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    std::vector<note> arpeggio;
    for (int i = 0; i < 4; ++i) {
        arpeggio.push_back({i * 0.11, 0.2 + (i == 3 ? 0.15 : 0), notes[i], notes[i], 0.5, 9});
    }
    return render(arpeggio, 0.6);
}

// A small fanfare, over well before the level banner leaves.
sound make_level_done_sound() {
    return render({{0.00, 0.14, 523.25, 523.25, 0.7, 8},
                   {0.15, 0.14, 659.25, 659.25, 0.7, 8},
                   {0.30, 0.14, 783.99, 783.99, 0.7, 8},
                   {0.45, 0.70, 1046.5, 1046.5, 0.7, 4},
                   {0.45, 0.70, 659.25, 659.25, 0.5, 4}},
                  1.2);
}
