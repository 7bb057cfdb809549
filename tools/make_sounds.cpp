// Synthesises the game's sound clips as 16-bit mono WAV files (44.1 kHz), so no sound file is
// downloaded or checked in. The build runs it: make_sounds OUTPUT_FOLDER.
//
//   launch  rocket whoosh, about 1 s       click   button click
//   limit   short low blip                 random  two-tone chirp
//   open    window-open chime              bgm     calm 24 s pad that loops seamlessly
//   page    page-turn swish (licence page)
//
// The output is the same on every run (fixed noise seed). Each file is written to a temporary
// name and renamed, so a reader never sees half a file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

using Samples = std::vector<double>;

Samples silence(double seconds) {
    return Samples(static_cast<size_t>(seconds * kRate), 0.0);
}

// Deterministic white noise in [-1, 1].
class Noise {
public:
    double next() { return static_cast<double>(gen_()) / 1073741824.0 - 1.0; }

private:
    std::minstd_rand gen_{12345};
};

double envelope(double t, double attack, double decayTau) {
    if (t < 0.0)
        return 0.0;
    const double a = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return a * std::exp(-std::max(0.0, t - attack) / decayTau);
}

// Fades the last milliseconds to zero so a clip never ends on a click.
void fade_tail(Samples& s, double seconds = 0.01) {
    const size_t n = std::min(s.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i)
        s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

void normalise(Samples& s, double peak) {
    double m = 0.0;
    for (double v : s)
        m = std::max(m, std::abs(v));
    if (m > 0.0)
        for (double& v : s)
            v *= peak / m;
}

Samples launch() {
    Samples s = silence(1.1);
    Noise noise;
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The roar brightens as the rocket lifts off, then fades away with it.
        const double cutoff =
            t < 0.3 ? 300.0 + 2700.0 * (t / 0.3) : 3000.0 * std::exp(-(t - 0.3) * 2.5) + 250.0;
        const double k = 1.0 - std::exp(-kTau * cutoff / kRate);
        low += k * (noise.next() - low);
        band += 0.02 * (low - band);
        const double roar = low - band * 0.5;
        const double rumble = std::sin(kTau * 55.0 * t) * (0.6 + 0.4 * noise.next());
        const double env = std::min(1.0, t / 0.08) * std::exp(-std::max(0.0, t - 0.25) * 3.2);
        s[i] = env * (0.8 * roar + 0.35 * rumble);
    }
    fade_tail(s, 0.05);
    normalise(s, 0.7);
    return s;
}

Samples click() {
    Samples s = silence(0.05);
    Noise noise;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double tick = std::sin(kTau * 1800.0 * t) * envelope(t, 0.0005, 0.008);
        const double snap = noise.next() * envelope(t, 0.0002, 0.002);
        s[i] = tick + 0.5 * snap;
    }
    fade_tail(s, 0.005);
    normalise(s, 0.6);
    return s;
}

// A tone with odd harmonics (a soft square) under an envelope.
void add_tone(Samples& s, double start, double length, double freq, double amp, int harmonics) {
    const size_t a = static_cast<size_t>(start * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < n && a + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; h += 2)
            v += std::sin(kTau * freq * h * t) / h;
        const double env = std::min(1.0, t / 0.005) * std::min(1.0, (length - t) / 0.02);
        s[a + i] += amp * env * v;
    }
}

Samples limit() {
    Samples s = silence(0.18);
    add_tone(s, 0.0, 0.16, 220.0, 1.0, 5);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= std::exp(-static_cast<double>(i) / kRate / 0.09);
    fade_tail(s);
    normalise(s, 0.6);
    return s;
}

Samples random_chirp() {
    Samples s = silence(0.3);
    add_tone(s, 0.0, 0.12, 660.0, 1.0, 3);
    add_tone(s, 0.14, 0.14, 990.0, 1.0, 3);
    fade_tail(s);
    normalise(s, 0.55);
    return s;
}

// A bell: a few inharmonic partials that die away.
void add_bell(Samples& s, double start, double freq, double amp, double tau) {
    const size_t a = static_cast<size_t>(start * kRate);
    static const double partials[][2] = {{1.0, 1.0}, {2.76, 0.3}, {5.4, 0.1}};
    for (size_t i = 0; a + i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const auto& p : partials)
            v += p[1] * std::sin(kTau * freq * p[0] * t) * std::exp(-t * p[0] / tau);
        s[a + i] += amp * std::min(1.0, t / 0.003) * v;
    }
}

Samples open_chime() {
    Samples s = silence(0.9);
    add_bell(s, 0.00, 784.0, 1.0, 0.35);
    add_bell(s, 0.08, 988.0, 0.9, 0.35);
    add_bell(s, 0.16, 1175.0, 0.8, 0.35);
    fade_tail(s, 0.05);
    normalise(s, 0.55);
    return s;
}

// A page turning: a short swell of filtered noise with a soft low bell under it.
Samples page_turn() {
    Samples s = silence(0.45);
    Noise noise;
    double low = 0.0;
    const size_t n = static_cast<size_t>(0.22 * kRate);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += 0.18 * (noise.next() - low);  // one-pole low-pass: a paper rustle, not a hiss
        const double swell = std::sin(kTau * 0.5 * t / 0.22);
        s[i] += 0.8 * swell * swell * low;
    }
    add_bell(s, 0.05, 523.0, 0.35, 0.2);
    fade_tail(s, 0.05);
    normalise(s, 0.5);
    return s;
}

double note(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Four slow chords, each faded in and out over its neighbours; written around a circle of the
// loop's length, so the end flows into the start.
Samples bgm() {
    constexpr double kLoop = 24.0;
    constexpr double kChord = 6.0;
    constexpr double kOverlap = 1.5;
    const std::vector<std::vector<int>> chords = {
        {48, 55, 59, 64},  // Cmaj7
        {45, 52, 55, 60},  // Am7
        {41, 48, 52, 57},  // Fmaj7
        {43, 50, 55, 59},  // G
    };
    Samples s = silence(kLoop);
    const size_t n = s.size();
    auto add = [&](double t, double v) {
        long i = std::lround(t * kRate) % static_cast<long>(n);
        if (i < 0)
            i += static_cast<long>(n);
        s[static_cast<size_t>(i)] += v;
    };
    for (size_t c = 0; c < chords.size(); ++c) {
        const double start = static_cast<double>(c) * kChord - kOverlap;
        const double length = kChord + 2.0 * kOverlap;
        for (size_t i = 0; i < static_cast<size_t>(length * kRate); ++i) {
            const double u = static_cast<double>(i) / kRate;  // time within the chord
            const double t = start + u;
            const double fadeIn = std::min(1.0, u / (2.0 * kOverlap));
            const double fadeOut = std::min(1.0, (length - u) / (2.0 * kOverlap));
            const double window = std::sin(0.5 * 3.141592653589793 * fadeIn) *
                                  std::sin(0.5 * 3.141592653589793 * fadeOut);
            double v = 0.0;
            for (size_t k = 0; k < chords[c].size(); ++k) {
                const double f = note(chords[c][k]);
                // Three slightly detuned voices per note give the pad its slow shimmer.
                v += std::sin(kTau * f * t) + 0.5 * std::sin(kTau * f * 1.0015 * t + k) +
                     0.5 * std::sin(kTau * f * 0.9985 * t + 2.0 * k);
                v += 0.15 * std::sin(kTau * f * 2.0 * t);
            }
            v += 0.8 * std::sin(kTau * note(chords[c][0] - 12) * t);  // the root an octave down
            const double breath = 0.85 + 0.15 * std::sin(kTau * t / kLoop * 8.0);
            add(t, window * breath * v);
        }
    }
    // A soft bell on a chord tone a second into each chord.
    Samples bells = silence(kLoop);
    for (size_t c = 0; c < chords.size(); ++c)
        add_bell(bells, static_cast<double>(c) * kChord + 1.0, note(chords[c][2] + 24), 1.0, 0.8);
    double padPeak = 0.0, bellPeak = 0.0;
    for (size_t i = 0; i < n; ++i) {
        padPeak = std::max(padPeak, std::abs(s[i]));
        bellPeak = std::max(bellPeak, std::abs(bells[i]));
    }
    for (size_t i = 0; i < n; ++i)
        s[i] = s[i] / padPeak + 0.12 * bells[i] / bellPeak;
    normalise(s, 0.45);
    return s;
}

void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff),
                                static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v & 0xffff));
    put16(f, static_cast<uint16_t>(v >> 16));
}

bool write_wav(const std::string& path, const Samples& s) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 1);  // mono
    put32(f, kRate);
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (double v : s) {
        const double c = std::clamp(v, -1.0, 1.0);
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0))));
    }
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    std::fclose(f);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, std::function<Samples()>> clips[] = {
        {"launch", launch},   {"click", click}, {"limit", limit},    {"random", random_chirp},
        {"open", open_chime}, {"bgm", bgm},     {"page", page_turn},
    };
    for (const auto& [name, make] : clips) {
        const std::string path = folder + "/" + name + ".wav";
        if (!write_wav(path, make())) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
