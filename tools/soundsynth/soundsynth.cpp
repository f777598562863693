// Synthesises the game's sound effects and its music loop as 16-bit mono WAV
// files, so every sound the game ships is made from this source.
//
//   soundsynth OUT_DIR        writes OUT_DIR/<name>.wav for each sound
//
// The sounds are small, soft and short: pickups are bright blips, hits are
// filtered noise with a low thud, the music is a 16-bar loop in C major at
// 112 beats a minute that ends where it begins.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {
// Samples per second. Times are given in seconds and cut to whole samples: 0.05 s is 1102.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// Note 69 is 440 Hz and 12 steps double it, so 81 is 880 Hz.
double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds a tone with an attack/decay envelope. shape: 0 sine, 1 triangle, 2 soft square.
void Tone(Buffer& b, double start, double len, double f0, double f1, double amp, int shape = 0,
          double attack = 0.005, double decayPow = 2.0) {
    int s0 = static_cast<int>(start * kRate);
    int n = static_cast<int>(len * kRate);
    // Grows the buffer with silence when the tone ends past it and never shortens it, so layers
    // can be added in any order and overlap.
    if (static_cast<int>(b.size()) < s0 + n) b.resize(static_cast<size_t>(s0 + n), 0.f);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double u = static_cast<double>(i) / n;
        double f = f0 + (f1 - f0) * u;
        // Summing the phase step by step keeps the wave unbroken while the frequency slides from
        // f0 to f1.
        phase += 2 * kPi * f / kRate;
        double v;
        // For the triangle, asin(sin) folds the phase into a zigzag of height pi/2, which 2/pi
        // scales to 1. For the soft square, tanh flattens the sine's tops at about 0.8.
        if (shape == 0) v = std::sin(phase);
        else if (shape == 1) v = 2.0 / kPi * std::asin(std::sin(phase));
        else v = std::tanh(3.0 * std::sin(phase)) * 0.8;
        // Rises linearly during the attack while falling to 0 at the end, which avoids clicks.
        // With decayPow 2 the level halfway is 0.5 * 0.5 = 0.25. The attack must be above 0, as t
        // starts at 0 and is divided by it.
        double env = std::min(1.0, t / attack) * std::pow(1.0 - u, decayPow);
        b[static_cast<size_t>(s0 + i)] += static_cast<float>(v * env * amp);
    }
}

// Adds low-passed noise (a one-pole filter), decaying.
void Noise(Buffer& b, double start, double len, double amp, double cutoff, unsigned seed) {
    // A fixed seed repeats the same noise on each run; layers of one sound take different seeds so
    // that they are not copies of each other.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    int s0 = static_cast<int>(start * kRate);
    int n = static_cast<int>(len * kRate);
    if (static_cast<int>(b.size()) < s0 + n) b.resize(static_cast<size_t>(s0 + n), 0.f);
    // The share of the previous output that is kept: a cutoff of 900 gives exp(-0.256) = 0.77. A
    // higher cutoff gives a smaller share and brighter noise.
    double a = std::exp(-2 * kPi * cutoff / kRate), y = 0;
    for (int i = 0; i < n; ++i) {
        double u = static_cast<double>(i) / n;
        y = (1 - a) * d(rng) + a * y;
        // The cubic fade drops quickly, to 1/8 halfway; the factor 3 raises the level that
        // filtering lowers.
        b[static_cast<size_t>(s0 + i)] += static_cast<float>(y * amp * std::pow(1 - u, 3.0) * 3.0);
    }
}

// Scales the loudest sample to peak, so amplitudes within a sound count only relative to each
// other. With a maximum of 1.2 and peak 0.6, a sample of 0.3 becomes 0.15.
void Normalize(Buffer& b, float peak) {
    float m = 0;
    for (float v : b) m = std::max(m, std::fabs(v));
    // Silence or an empty buffer is left alone, as it would divide by 0.
    if (m <= 0) return;
    for (float& v : b) v = v / m * peak;
}

bool WriteWav(const std::string& path, const Buffer& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Bytes go out in the machine's own order, so it must be little-endian, as WAV is.
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    uint32_t dataBytes = static_cast<uint32_t>(b.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The bytes after this field: 4 for WAVE, 24 for the format chunk, 8 for the data header, then
    // the samples.
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    // Size of the format chunk's body, followed by PCM, one channel, sample rate, bytes per
    // second, bytes per sample and bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (float v : b) {
        // Clamping keeps the result within 16 bits: 1 becomes 32767 and -1 becomes -32767.
        int s = static_cast<int>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        u16(static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    // The error flag must be read before fclose, after which f is no longer valid.
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

Buffer GetFish() {
    Buffer b;
    Tone(b, 0.00, 0.07, Note(81), Note(81), 0.6, 0);
    // Starts 0.02 s before the first note ends, so the two run together.
    Tone(b, 0.05, 0.12, Note(88), Note(88), 0.6, 0);
    Normalize(b, 0.7f);
    return b;
}
Buffer HitGround() {
    Buffer b;
    // The pitch falls an octave, which makes the thud; the noise adds the scrape.
    Tone(b, 0, 0.14, 110, 55, 0.9, 0, 0.002, 3);
    Noise(b, 0, 0.08, 0.3, 900, 3);
    Normalize(b, 0.55f);
    return b;
}
Buffer HitBlocker() {
    Buffer b;
    Tone(b, 0, 0.35, 90, 40, 1.0, 0, 0.002, 2);
    Noise(b, 0, 0.4, 0.8, 2500, 5);
    Normalize(b, 0.85f);
    return b;
}
Buffer DestroyBlocker() {
    Buffer b;
    Noise(b, 0, 0.3, 0.9, 4000, 7);
    Noise(b, 0.05, 0.25, 0.6, 1500, 8);
    Tone(b, 0, 0.3, 600, 150, 0.4, 2, 0.002, 2);
    Normalize(b, 0.8f);
    return b;
}
Buffer GetBox() {
    Buffer b;
    int notes[] = {84, 88, 91, 96};
    // Notes start 0.06 s apart but last 0.2 s, so they ring over each other; the sound ends at
    // 0.18 + 0.2 = 0.38 s.
    for (int i = 0; i < 4; ++i) Tone(b, i * 0.06, 0.2, Note(notes[i]), Note(notes[i]), 0.5, 0);
    Normalize(b, 0.7f);
    return b;
}
Buffer GameOver() {
    Buffer b;
    int notes[] = {67, 64, 60, 55};
    // The last note is held longer and sinks to 97% of its pitch.
    for (int i = 0; i < 4; ++i) Tone(b, i * 0.28, i == 3 ? 0.8 : 0.3, Note(notes[i]), Note(notes[i]) * (i == 3 ? 0.97 : 1.0), 0.6, 1, 0.01, 1.5);
    Normalize(b, 0.7f);
    return b;
}
Buffer GetCoin() {
    Buffer b;
    Tone(b, 0, 0.08, Note(83), Note(83), 0.5, 0);
    Tone(b, 0.06, 0.22, Note(88), Note(88), 0.6, 0, 0.003, 2.5);
    Normalize(b, 0.65f);
    return b;
}
Buffer Jumping() {
    Buffer b;
    Tone(b, 0, 0.18, 320, 760, 0.7, 2, 0.004, 1.5);
    Normalize(b, 0.5f);
    return b;
}
Buffer Upgrade() {
    Buffer b;
    int notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) Tone(b, i * 0.08, 0.35, Note(notes[i]), Note(notes[i]), 0.45, 1, 0.005, 2);
    // Enters one 0.08 s step after the fifth note, which starts at 0.32, and rings on above it.
    Tone(b, 0.4, 0.5, Note(96), Note(96), 0.3, 0, 0.01, 2);
    Normalize(b, 0.7f);
    return b;
}

// Music: 16 bars of 4 beats at 112 bpm, bass on the beat, soft chords, a
// simple melody; the loop ends exactly on a bar line.
Buffer Music() {
    const double beat = 60.0 / 112.0;
    const int bars = 16;
    Buffer b(static_cast<size_t>(bars * 4 * beat * kRate), 0.f);
    // I - vi - IV - V, twice per 8 bars
    const int roots[4] = {48, 45, 41, 43};
    // Semitones from root to third: 3 makes the second chord minor, 4 makes the others major.
    const int third[4] = {4, 3, 4, 4};
    // One row per bar and one entry per beat; -1 is a rest.
    const int melody[16][4] = {
        {72, 74, 76, 79}, {76, 74, 72, -1}, {69, 72, 76, 74}, {72, -1, 69, -1},
        {65, 69, 72, 77}, {76, 72, 69, -1}, {67, 71, 74, 79}, {77, 76, 74, -1},
        {76, 79, 84, 83}, {81, 79, 76, -1}, {72, 76, 81, 79}, {76, -1, 72, -1},
        {77, 76, 74, 72}, {69, 72, 77, -1}, {74, 76, 77, 79}, {74, -1, 72, -1}};
    for (int bar = 0; bar < bars; ++bar) {
        // Each chord lasts two bars, so the four fill 8 bars and come round twice: bars 6 and 7
        // use index 3, bar 8 index 0 again.
        int c = (bar / 2) % 4;
        int root = roots[c];
        double t0 = bar * 4 * beat;
        for (int k = 0; k < 4; ++k) {
            // The bass plays an octave below the root, with the fifth, 7 semitones up, on every
            // second beat.
            Tone(b, t0 + k * beat, beat * 0.9, Note(root - 12 + (k % 2 ? 7 : 0)), Note(root - 12 + (k % 2 ? 7 : 0)), 0.35, 1, 0.01, 1.2);
            int m = melody[bar][k];
            if (m > 0) Tone(b, t0 + k * beat, beat * 0.95, Note(m), Note(m), 0.22, 0, 0.01, 1.3);
        }
        for (int h = 0; h < 2; ++h) {
            // Chords fall on the second and fourth beats. The last starts at beat 63 and lasts 1.6
            // beats, so it runs 0.6 of a beat past the 64-beat loop.
            double th = t0 + h * 2 * beat + beat;
            for (int iv : {0, third[c], 7}) Tone(b, th, beat * 1.6, Note(root + 12 + iv), Note(root + 12 + iv), 0.07, 0, 0.03, 1.0);
        }
        // soft hi-hat on the off-beats
        for (int k = 0; k < 4; ++k) Noise(b, t0 + (k + 0.5) * beat, 0.05, 0.04, 7000, static_cast<unsigned>(bar * 4 + k));
    }
    // Tails past the loop end wrap to its start so the loop is seamless.
    size_t n = static_cast<size_t>(bars * 4 * beat * kRate);
    if (b.size() > n) {
        // Adding can raise the peak, so this has to come before Normalize.
        for (size_t i = n; i < b.size(); ++i) b[i - n] += b[i];
        b.resize(n);
    }
    Normalize(b, 0.6f);
    return b;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundsynth OUT_DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    struct Item {
        const char* name;
        std::function<Buffer()> make;
    };
    const Item items[] = {{"bgm", Music},           {"get_fish", GetFish},       {"hit_ground", HitGround},
                          {"hit_blocker", HitBlocker}, {"destroy_blocker", DestroyBlocker}, {"get_box", GetBox},
                          {"game_over", GameOver},  {"get_coin", GetCoin},       {"jumping", Jumping},
                          {"upgrade", Upgrade},     {"button_click", GetFish}};
    int failures = 0;
    for (const Item& it : items) {
        std::string path = dir + "/" + it.name + ".wav";
        Buffer b = it.make();
        // This click is made here: the buffer is emptied, then filled with a 0.05 s tone falling
        // from 1200 to 900 Hz.
        if (std::string(it.name) == "button_click") {
            b.clear();
            Tone(b, 0, 0.05, 1200, 900, 0.5, 0, 0.002, 2);
            Normalize(b, 0.5f);
        }
        // The folder must already exist, since nothing here creates it. A failure is counted and
        // the other sounds are still written.
        if (!WriteWav(path, b)) {
            std::fprintf(stderr, "soundsynth: cannot write %s\n", path.c_str());
            ++failures;
        } else {
            std::printf("%s: %.2f s\n", path.c_str(), static_cast<double>(b.size()) / kRate);
        }
    }
    return failures ? 1 : 0;
}
