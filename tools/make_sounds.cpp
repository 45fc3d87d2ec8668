// Synthesises the game's sounds into OGG/Vorbis files: a looping background tune, a mosquito buzz
// loop, a bite, a sucking loop, a punch, a level-complete jingle and a button tap. Every sound is
// made here from oscillators, noise and envelopes; loops are rendered around a ring (a note's tail
// wraps to the start), so they repeat without a seam.
//
// Usage: mosquito_make_sounds [output-folder]   (default: the source tree's assets/Resources/Sounds)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <sndfile.h>
#include <string>
#include <vector>

#ifndef MOSQUITO_SOUNDS_DIR
#define MOSQUITO_SOUNDS_DIR "assets/Resources/Sounds"
#endif

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 2.0 * std::numbers::pi;

using Samples = std::vector<float>;

/// Deterministic white noise in -1 … 1 (xorshift), so that every run makes the same sounds.
class Noise {
public:
    double Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
    }

private:
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
};

std::size_t Frames(double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * kRate));
}

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/// Adds `value(t)` for t in [0, seconds) at `start`; on a ring (loop) the tail wraps to the front.
void Add(Samples& out, double start, double seconds, bool ring, const std::function<double(double)>& value) {
    const std::size_t first = Frames(start);
    const std::size_t count = Frames(seconds);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t index = first + i;
        if (index >= out.size()) {
            if (!ring) {
                break;
            }
            index %= out.size();
        }
        out[index] += static_cast<float>(value(static_cast<double>(i) / kRate));
    }
}

/// Attack, then exponential decay with time constant `decay`, faded to zero over the last 10 ms.
double Envelope(double t, double attack, double decay, double length) {
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    const double fall = std::exp(-std::max(0.0, t - attack) / decay);
    const double tail = std::clamp((length - t) / 0.01, 0.0, 1.0);
    return rise * fall * tail;
}

/// A band-limited tone: harmonics 1 … n with the given amplitudes, below Nyquist.
double Harmonics(double phase, double frequency, std::initializer_list<double> amplitudes) {
    double sum = 0.0;
    int k = 1;
    for (double amplitude : amplitudes) {
        if (frequency * k < kRate / 2.0) {
            sum += amplitude * std::sin(phase * k);
        }
        ++k;
    }
    return sum;
}

/// One-pole low-pass over the whole buffer; on a ring it runs twice so that the end feeds the start.
void LowPass(Samples& samples, double cutoff, bool ring) {
    const double a = 1.0 - std::exp(-kTau * cutoff / kRate);
    double state = 0.0;
    const int passes = ring ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (float& sample : samples) {
            state += a * (static_cast<double>(sample) - state);
            if (pass == passes - 1) {
                sample = static_cast<float>(state);
            }
        }
    }
}

void Normalize(Samples& samples, float peak) {
    float largest = 0.f;
    for (float sample : samples) {
        largest = std::max(largest, std::fabs(sample));
    }
    if (largest > 0.f) {
        for (float& sample : samples) {
            sample *= peak / largest;
        }
    }
}

/// Eight seconds of 120 bpm: C, A minor, F, G, one bar each; bass, an arpeggio, a melody and a soft
/// off-beat shaker. Rendered on a ring, so it loops.
Samples BackgroundTune() {
    Samples out(Frames(8.0), 0.f);
    const double beat = 0.5;
    const int roots[] = {48, 45, 41, 43};
    const int chords[][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int melody[] = {72, 74, 76, 79, 76, 74, 72, 69, 72, 69, 67, 69, 71, 74, 79, 74};
    for (int bar = 0; bar < 4; ++bar) {
        const double barStart = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            const double f = Midi(roots[bar]);
            Add(out, barStart + b * beat, 0.45, true, [f](double t) {
                return 0.5 * Envelope(t, 0.005, 0.18, 0.45) *
                       Harmonics(kTau * f * t, f, {1.0, 0.0, 0.3, 0.0, 0.1});
            });
        }
        for (int e = 0; e < 8; ++e) {
            const double f = Midi(chords[bar][e % 3] + (e >= 6 ? 12 : 0));
            Add(out, barStart + e * beat / 2, 0.4, true, [f](double t) {
                return 0.18 * Envelope(t, 0.003, 0.12, 0.4) * Harmonics(kTau * f * t, f, {1.0, 0.4, 0.1});
            });
        }
        for (int q = 0; q < 4; ++q) {
            const double f = Midi(melody[bar * 4 + q]);
            Add(out, barStart + q * beat, 0.48, true, [f](double t) {
                const double vibrato = 1.0 + 0.004 * std::sin(kTau * 5.0 * t);
                return 0.22 * Envelope(t, 0.02, 0.35, 0.48) *
                       Harmonics(kTau * f * vibrato * t, f, {1.0, 0.0, 0.33, 0.0, 0.2, 0.0, 0.14});
            });
        }
    }
    Samples shaker(out.size(), 0.f);
    Noise noise;
    for (int eighth = 1; eighth < 16; eighth += 2) {
        Add(shaker, eighth * beat / 2, 0.06, true,
            [&noise](double t) { return 0.08 * Envelope(t, 0.002, 0.015, 0.06) * noise.Next(); });
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] += shaker[i];
    }
    Normalize(out, 0.7f);
    return out;
}

/// One second of a mosquito's whine: a band-limited saw at 600 Hz with a 6 Hz vibrato and a 30 Hz
/// wing-beat tremolo. Every modulation makes whole cycles in the second, so the loop has no seam.
Samples MosquitoBuzz() {
    Samples out(Frames(1.0), 0.f);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double frequency = 600.0 + 15.0 * std::sin(kTau * 6.0 * t);
        const double tremolo = 0.75 + 0.25 * std::sin(kTau * 30.0 * t);
        double saw = 0.0;
        for (int k = 1; k <= 16; ++k) {
            saw += std::sin(phase * k) / k;
        }
        out[i] = static_cast<float>(tremolo * saw);
        phase += kTau * frequency / kRate;
    }
    Normalize(out, 0.45f);
    return out;
}

/// A short chomp: a falling tone with a burst of darkened noise.
Samples Bite() {
    Samples out(Frames(0.3), 0.f);
    Noise noise;
    Samples burst(out.size(), 0.f);
    Add(burst, 0.0, 0.3, false, [&noise](double t) { return Envelope(t, 0.004, 0.04, 0.3) * noise.Next(); });
    LowPass(burst, 1800.0, false);
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double frequency = 300.0 + 600.0 * std::exp(-t / 0.03);
        phase += kTau * frequency / kRate;
        out[i] = static_cast<float>(0.6 * Envelope(t, 0.003, 0.06, 0.3) * std::sin(phase)) + 2.f * burst[i];
    }
    Normalize(out, 0.8f);
    return out;
}

/// 1.2 s of slurping: low-passed noise in three gulps and a wobbling low gurgle; periodic noise and
/// whole modulation cycles make the loop seamless.
Samples Sucking() {
    Samples out(Frames(1.2), 0.f);
    Noise noise;
    for (float& sample : out) {
        sample = static_cast<float>(noise.Next());
    }
    LowPass(out, 700.0, true);
    LowPass(out, 700.0, true);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double gulp = std::pow(0.5 - 0.5 * std::cos(kTau * 2.5 * t), 2.0);
        const double gurgle = std::sin(kTau * 110.0 * t + 2.0 * std::sin(kTau * 12.5 * t));
        out[i] = static_cast<float>(gulp * (6.0 * static_cast<double>(out[i]) + 0.35 * gurgle));
    }
    Normalize(out, 0.6f);
    return out;
}

/// A punch: a low thump falling from 150 to 45 Hz, a click of noise on the hit, a little saturation.
Samples Punch() {
    Samples out(Frames(0.4), 0.f);
    Noise noise;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double frequency = 45.0 + 105.0 * std::exp(-t / 0.05);
        phase += kTau * frequency / kRate;
        const double thump = Envelope(t, 0.002, 0.12, 0.4) * std::sin(phase);
        const double click = Envelope(t, 0.0005, 0.006, 0.4) * noise.Next();
        out[i] = static_cast<float>(std::tanh(2.2 * (thump + 0.6 * click)));
    }
    Normalize(out, 0.85f);
    return out;
}

/// A bright rising arpeggio into a ringing C major chord.
Samples LevelComplete() {
    Samples out(Frames(1.8), 0.f);
    auto bell = [](double f, double length, double gain) {
        return [f, length, gain](double t) {
            return gain * Envelope(t, 0.004, 0.35, length) *
                   (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2.0 * f * t) +
                    0.12 * std::sin(kTau * 2.76 * f * t));
        };
    };
    const int arpeggio[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) {
        Add(out, i * 0.11, 0.5, false, bell(Midi(arpeggio[i]), 0.5, 0.35));
    }
    for (int note : {72, 76, 79, 84}) {
        Add(out, 0.48, 1.3, false, bell(Midi(note), 1.3, 0.25));
    }
    Normalize(out, 0.75f);
    return out;
}

/// A soft, short blip for buttons.
Samples ButtonTap() {
    Samples out(Frames(0.08), 0.f);
    Add(out, 0.0, 0.08, false, [](double t) {
        return Envelope(t, 0.002, 0.018, 0.08) *
               (std::sin(kTau * 1400.0 * t) + 0.25 * std::sin(kTau * 2800.0 * t));
    });
    Normalize(out, 0.6f);
    return out;
}

bool WriteVorbis(const std::filesystem::path& path, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "make_sounds: cannot write %s: %s\n", path.string().c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    double quality = 0.3;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    const auto frames = static_cast<sf_count_t>(samples.size());
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    const std::string reason = sf_strerror(file);
    if (sf_close(file) != 0 || written != frames) {
        std::fprintf(stderr, "make_sounds: cannot write %s: %s\n", path.string().c_str(), reason.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: %s [output-folder]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::path(argc == 2 ? argv[1] : MOSQUITO_SOUNDS_DIR).lexically_normal();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", folder.string().c_str(),
                     error.message().c_str());
        return 1;
    }
    struct Sound {
        const char* name;
        Samples (*make)();
    };
    const Sound sounds[] = {{"Bgm", BackgroundTune}, {"MosquitoBuzz", MosquitoBuzz},
                            {"Bite", Bite},          {"Sucking", Sucking},
                            {"Punch", Punch},        {"LevelComplete", LevelComplete},
                            {"ButtonTap", ButtonTap}};
    std::uintmax_t total = 0;
    for (const Sound& sound : sounds) {
        const Samples samples = sound.make();
        const std::filesystem::path path = folder / (std::string(sound.name) + ".ogg");
        if (!WriteVorbis(path, samples)) {
            return 1;
        }
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        total += error ? 0 : size;
        std::printf("%-14s %6.2f s  %7ju bytes  %s\n", sound.name,
                    static_cast<double>(samples.size()) / kRate, size, path.string().c_str());
    }
    std::printf("total %ju bytes\n", total);
    return 0;
}
