// Writes the game's sound effects and the menu music loop into content/sounds/ as 16-bit mono
// 22050 Hz WAV files, synthesised from scratch (no samples, no dependencies).
// Usage: gen_sounds [output folder]   (default: the source tree's content/sounds)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Rng {
    std::uint32_t state = 0x1234567u;
    double Next() {  // 0..1
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
    double Signed() { return Next() * 2.0 - 1.0; }
};

double NoteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A mono buffer; with wrap on, writes past the end fold back to the start (a seamless loop).
struct Track {
    std::vector<double> s;
    bool wrap = false;
    explicit Track(double seconds, bool loop = false) : s(size_t(seconds * kRate), 0.0), wrap(loop) {}
    void Add(long i, double v) {
        if (i < 0) return;
        if (size_t(i) >= s.size()) {
            if (!wrap) return;
            i %= long(s.size());
        }
        s[size_t(i)] += v;
    }
    double seconds() const { return double(s.size()) / kRate; }
};

// Attack / exponential-decay envelope.
double Env(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A bell-like tone: partials with inharmonic ratios, each decaying at its own pace.
void Bell(Track& tr, double start, double hz, double amp, double decay) {
    const double ratios[] = {1.0, 2.0, 3.01, 4.2, 5.43};
    const double gains[] = {1.0, 0.45, 0.25, 0.12, 0.06};
    long n = long(decay * 6 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double v = 0;
        for (int p = 0; p < 5; ++p)
            v += gains[p] * std::sin(2 * kPi * hz * ratios[p] * t) * Env(t, 0.003, decay / (1 + p * 0.7));
        tr.Add(long(start * kRate) + i, amp * v);
    }
}

// Band-limited harmonic tone (strings / brass / voice), harmonics shaped by `shape(n, f, t)`.
template <typename Shape, typename Amp>
void Harmonic(Track& tr, double start, double length, double hz, Shape shape, Amp envelope,
              double vibratoHz = 0, double vibratoDepth = 0) {
    long n = long(length * kRate);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = hz * (1 + vibratoDepth * std::sin(2 * kPi * vibratoHz * t));
        phase += 2 * kPi * f / kRate;
        double v = 0;
        for (int h = 1; h * f < 5000 && h <= 24; ++h) v += shape(h, h * f, t) * std::sin(h * phase);
        tr.Add(long(start * kRate) + i, envelope(t) * v);
    }
}

// Formant weight of a harmonic at frequency f for a vowel given by three formants.
double Formant(double f, double f1, double f2, double f3) {
    auto peak = [](double f, double c, double bw) { return std::exp(-((f - c) / bw) * ((f - c) / bw)); };
    return 0.15 + peak(f, f1, 120) + 0.7 * peak(f, f2, 180) + 0.3 * peak(f, f3, 250);
}

// A short vowel-like blip, as a voice saying a syllable in a speech bubble.
Track Talk(double hz, double f1, double f2, double f3, double length, double glide) {
    Track tr(length + 0.02);
    Harmonic(
        tr, 0, length, hz,
        [&](int h, double f, double) { return Formant(f, f1, f2, f3) / std::sqrt(double(h)); },
        [&](double t) {
            double a = std::min(1.0, t / 0.006) * std::min(1.0, (length - t) / 0.025);
            return 0.22 * std::max(0.0, a);
        },
        7.0, glide);
    return tr;
}

// One hand clap: a few milliseconds of band-passed noise.
void Clap(Track& tr, double start, double centreHz, double amp, Rng& rng) {
    // Biquad band-pass (RBJ cookbook).
    double w0 = 2 * kPi * centreHz / kRate, q = 1.2, alpha = std::sin(w0) / (2 * q);
    double b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * std::cos(w0), a2 = 1 - alpha;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    long n = long(0.06 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // Real claps have two or three quick bursts.
        double e = Env(t, 0.0008, 0.011) + 0.5 * Env(t - 0.009, 0.0008, 0.008);
        double x = rng.Signed() * e;
        double y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        tr.Add(long(start * kRate) + i, amp * y * 3.0);
    }
}

bool WriteWav(const std::filesystem::path& path, const Track& tr, double peak = 0.85) {
    double max = 1e-9;
    for (double v : tr.s) max = std::max(max, std::abs(v));
    double gain = peak / max;
    std::vector<std::int16_t> pcm(tr.s.size());
    for (size_t i = 0; i < tr.s.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(tr.s[i] * gain, -1.0, 1.0) * 32767.0));
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    auto bytes = std::uint32_t(pcm.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    std::printf("%s  %.2f s\n", path.filename().string().c_str(), tr.seconds());
    return bool(out);
}

// The question menu opens: a soft rising three-note chime.
Track ShowMenu() {
    Track tr(0.9);
    int notes[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i) Bell(tr, i * 0.07, NoteHz(notes[i]), 0.5, 0.18);
    return tr;
}

// A heart effect starts: a sparkling arpeggio with a shimmer on top.
Track ShowHead() {
    Track tr(1.4);
    int notes[] = {76, 80, 83, 88};
    for (int i = 0; i < 4; ++i) Bell(tr, i * 0.08, NoteHz(notes[i]), 0.5, 0.25);
    Rng rng;
    for (int i = 0; i < 14; ++i) Bell(tr, 0.25 + rng.Next() * 0.6, NoteHz(96 + int(rng.Next() * 8)), 0.08, 0.06);
    return tr;
}

// Hearts reach the counter: a bright two-note "ding".
Track GetHead() {
    Track tr(0.7);
    Bell(tr, 0.0, NoteHz(83), 0.5, 0.12);
    Bell(tr, 0.06, NoteHz(88), 0.6, 0.2);
    return tr;
}

// A step of the score display: a short upward blip.
Track ShowScoreHead() {
    Track tr(0.3);
    long n = long(0.18 * kRate);
    double phase = 0;
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = 880 + 900 * (t / 0.18);
        phase += 2 * kPi * f / kRate;
        tr.Add(i, (std::sin(phase) + 0.3 * std::sin(2 * phase)) * Env(t, 0.004, 0.05));
    }
    Bell(tr, 0.04, NoteHz(93), 0.2, 0.06);
    return tr;
}

// A brass-like note: harmonics grow brighter as the note swells.
void Brass(Track& tr, double start, double length, int midi, double amp) {
    Harmonic(
        tr, start, length, NoteHz(midi),
        [&](int h, double, double t) {
            double bright = std::min(1.0, 0.35 + t * 6);
            return std::pow(bright, h * 0.6) / h;
        },
        [&](double t) {
            double a = std::min(1.0, t / 0.03) * std::min(1.0, std::max(0.0, (length - t) / 0.08));
            return amp * a * (0.85 + 0.15 * std::exp(-t * 8));
        },
        5.5, 0.004);
}

// Best final score: a fanfare, then a held major chord.
Track ShowScoreZe() {
    Track tr(2.6);
    Brass(tr, 0.00, 0.14, 67, 0.5);
    Brass(tr, 0.15, 0.14, 67, 0.5);
    Brass(tr, 0.30, 0.14, 67, 0.5);
    Brass(tr, 0.45, 0.45, 72, 0.6);
    Brass(tr, 0.95, 0.22, 76, 0.55);
    Brass(tr, 1.20, 1.30, 79, 0.55);
    Brass(tr, 1.20, 1.30, 76, 0.35);
    Brass(tr, 1.20, 1.30, 72, 0.35);
    Brass(tr, 1.20, 1.30, 60, 0.35);
    return tr;
}

// Applause: a crowd clapping, swelling then thinning out.
Track ShowScoreVotay() {
    Track tr(3.5);
    Rng rng;
    for (int person = 0; person < 14; ++person) {
        double rate = 3.5 + rng.Next() * 2.5;  // claps per second
        double centre = 900 + rng.Next() * 1600;
        double t = rng.Next() * 0.25;
        while (t < 3.2) {
            double swell = std::min(1.0, t / 0.4) * std::min(1.0, (3.3 - t) / 1.4);
            if (rng.Next() < 0.9 * swell + 0.1)
                Clap(tr, t, centre * (0.9 + rng.Next() * 0.2), (0.5 + rng.Next() * 0.5) * swell, rng);
            t += (1.0 / rate) * (0.85 + rng.Next() * 0.3);
        }
    }
    return tr;
}

// Final score below the mark: a sad descending "wah wah wah waaah".
Track ShowScoreFalse() {
    Track tr(2.2);
    int notes[] = {67, 66, 65, 64};
    double starts[] = {0.0, 0.32, 0.64, 0.96};
    double lengths[] = {0.28, 0.28, 0.28, 1.1};
    for (int i = 0; i < 4; ++i) {
        double len = lengths[i];
        Harmonic(
            tr, starts[i], len, NoteHz(notes[i] - 12),
            [&](int h, double f, double t) {
                // A muted trombone: the "wah" opens the formant over the note.
                double open = 400 + 900 * std::min(1.0, t / 0.15);
                return Formant(f, open, open * 2.2, 2600) / h;
            },
            [&](double t) { return 0.3 * std::min(1.0, t / 0.03) * std::min(1.0, std::max(0.0, (len - t) / 0.1)); },
            i == 3 ? 5.0 : 0.0, i == 3 ? 0.012 : 0.0);
    }
    return tr;
}

// The runner hits an obstacle: a low body thud with a short scuff.
Track MinigameFall() {
    Track tr(0.6);
    Rng rng;
    long n = long(0.5 * kRate);
    double phase = 0, low = 0;
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = 40 + 110 * std::exp(-t * 18);
        phase += 2 * kPi * f / kRate;
        low += 0.08 * (rng.Signed() - low);  // low-passed noise
        tr.Add(i, std::sin(phase) * Env(t, 0.002, 0.12) + 1.5 * low * Env(t, 0.001, 0.03));
    }
    return tr;
}

// A point scored: a classic coin blip (two quick square notes).
Track MinigameGetPoint() {
    Track tr(0.3);
    long n = long(0.24 * kRate);
    for (long i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double f = t < 0.06 ? NoteHz(83) : NoteHz(88);
        double sq = 0;
        for (int h = 1; h < 10; h += 2) sq += std::sin(2 * kPi * f * h * t) / h;
        tr.Add(i, 0.5 * sq * Env(t, 0.002, 0.09));
    }
    return tr;
}

// A gentle loop for the main menu: soft pads over C - Am - F - G, a bass, and a simple bell melody.
Track MenuMusic() {
    const double bar = 3.0;  // 80 bpm, 4/4
    Track tr(8 * bar, true);
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int bass[4] = {36, 33, 29, 31};
    for (int b = 0; b < 8; ++b) {
        const int* c = chords[b % 4];
        double start = b * bar;
        for (int k = 0; k < 3; ++k)
            for (double detune : {-0.004, 0.004}) {
                double len = bar + 1.2;  // overlaps the next chord; the tail wraps around at the end
                Harmonic(
                    tr, start, len, NoteHz(c[k]) * (1 + detune),
                    [](int h, double, double) { return h == 1 ? 1.0 : h == 2 ? 0.3 : h == 3 ? 0.12 : 0.0; },
                    [len](double t) {
                        double a = std::min(1.0, t / 0.9) * std::min(1.0, std::max(0.0, (len - t) / 1.2));
                        return 0.05 * a;
                    },
                    0.3, 0.002);
            }
        for (int beat = 0; beat < 4; beat += 2)
            Harmonic(
                tr, start + beat * 0.75, 1.4, NoteHz(bass[b % 4]),
                [](int h, double, double) { return h == 1 ? 1.0 : h == 2 ? 0.4 : 0.0; },
                [](double t) { return 0.16 * Env(t, 0.02, 0.5) * std::min(1.0, std::max(0.0, (1.4 - t) / 0.2)); });
    }
    // Melody: (beat offset, midi note) per bar, a hopeful line that rests on the fourth bar.
    struct Note {
        double beat;
        int midi;
    };
    const std::vector<std::vector<Note>> melody = {
        {{0, 76}, {1, 79}, {2, 81}, {3, 79}},
        {{0, 76}, {1.5, 72}, {2, 74}, {3, 76}},
        {{0, 77}, {1, 76}, {2, 74}, {3, 72}},
        {{0, 74}, {2, 71}},
        {{0, 76}, {1, 79}, {2, 84}, {3, 83}},
        {{0, 81}, {1.5, 79}, {2, 76}, {3, 79}},
        {{0, 77}, {1, 81}, {2, 79}, {3, 77}},
        {{0, 76}, {1, 74}, {2, 72}},
    };
    for (size_t b = 0; b < melody.size(); ++b)
        for (const Note& n : melody[b]) Bell(tr, double(b) * bar + n.beat * 0.75, NoteHz(n.midi), 0.11, 0.45);
    return tr;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::path(KEMORA_CONTENT_DIR) / "sounds";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    bool ok = true;
    ok &= WriteWav(dir / "SHOW_MENU.wav", ShowMenu());
    ok &= WriteWav(dir / "SHOW_HEAD.wav", ShowHead());
    ok &= WriteWav(dir / "GET_HEAD.wav", GetHead());
    ok &= WriteWav(dir / "SHOW_SCORE_HEAD.wav", ShowScoreHead());
    ok &= WriteWav(dir / "SHOW_SCORE_ZE.wav", ShowScoreZe());
    ok &= WriteWav(dir / "SHOW_SCORE_VOTAY.wav", ShowScoreVotay());
    ok &= WriteWav(dir / "SHOW_SCORE_FALSE.wav", ShowScoreFalse());
    ok &= WriteWav(dir / "MINIGAME_FALL.wav", MinigameFall());
    ok &= WriteWav(dir / "MINIGAME_GET_POINT.wav", MinigameGetPoint());
    // Girls speak higher, boys lower; the second boy voice has another vowel.
    ok &= WriteWav(dir / "GERL_TALK.wav", Talk(520, 850, 1650, 2900, 0.075, 0.02), 0.7);
    ok &= WriteWav(dir / "Boy_TALK.wav", Talk(170, 650, 1100, 2500, 0.085, 0.015), 0.7);
    ok &= WriteWav(dir / "Boy_TALK1.wav", Talk(140, 450, 900, 2400, 0.09, 0.02), 0.7);
    ok &= WriteWav(dir / "menu_music.wav", MenuMusic(), 0.6);
    if (!ok) std::fprintf(stderr, "gen_sounds: could not write every file into %s\n", dir.string().c_str());
    return ok ? 0 : 1;
}
