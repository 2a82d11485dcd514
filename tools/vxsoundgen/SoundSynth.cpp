#include "tools/vxsoundgen/SoundSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// FNV-1a: a stable seed for each name.
uint32_t HashName(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed == 0 ? 0x9E3779B9u : seed) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // -1 to 1.
    double Noise() { return double(Next()) / 2147483648.0 - 1.0; }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t m_state;
};

using Buffer = std::vector<double>;

size_t Samples(double seconds) { return size_t(seconds * kSynthRate + 0.5); }

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A note of the given waveform mixed into the buffer at a start time, with a
// short attack and an exponential decay.
enum class Wave { Sine, Triangle, Square };

double Oscillator(Wave wave, double phase)
{
    double cycle = phase - std::floor(phase);
    switch (wave) {
    case Wave::Sine:
        return std::sin(kTwoPi * cycle);
    case Wave::Triangle:
        return 1.0 - 4.0 * std::fabs(cycle - 0.5);
    case Wave::Square:
        return cycle < 0.5 ? 0.6 : -0.6;
    }
    return 0.0;
}

void AddNote(Buffer& out, double start, double length, double hz, double level, Wave wave, double decay)
{
    const size_t first = Samples(start);
    const size_t count = Samples(length);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = double(i) / kSynthRate;
        double attack = std::min(1.0, t / 0.005);
        double release = std::min(1.0, (length - t) / 0.01);
        double envelope = attack * std::max(0.0, release) * std::exp(-t / decay);
        out[first + i] += level * envelope * Oscillator(wave, hz * t);
    }
}

// A tone whose pitch glides from one frequency to another.
void AddGlide(Buffer& out, double start, double length, double fromHz, double toHz, double level, double decay)
{
    const size_t first = Samples(start);
    const size_t count = Samples(length);
    double phase = 0.0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = double(i) / kSynthRate;
        double hz = fromHz + (toHz - fromHz) * (t / length);
        phase += hz / kSynthRate;
        double envelope = std::min(1.0, t / 0.004) * std::exp(-t / decay) * std::min(1.0, (length - t) / 0.01);
        out[first + i] += level * envelope * std::sin(kTwoPi * phase);
    }
}

void AddNoise(Buffer& out, Random& random, double start, double length, double level, double decay, double smooth)
{
    const size_t first = Samples(start);
    const size_t count = Samples(length);
    double low = 0.0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = double(i) / kSynthRate;
        low += (random.Noise() - low) * smooth;
        out[first + i] += level * std::exp(-t / decay) * low;
    }
}

std::vector<int16_t> ToSamples(const Buffer& buffer, double peak)
{
    double loudest = 0.0;
    for (double v : buffer) {
        loudest = std::max(loudest, std::fabs(v));
    }
    const double scale = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
    std::vector<int16_t> out(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i) {
        out[i] = int16_t(std::lround(std::clamp(buffer[i] * scale, -32767.0, 32767.0)));
    }
    return out;
}

int TwoDigits(const std::string& name)
{
    if (name.size() < 2 || !std::isdigit(static_cast<unsigned char>(name[name.size() - 1])) ||
        !std::isdigit(static_cast<unsigned char>(name[name.size() - 2]))) {
        return 0;
    }
    return (name[name.size() - 2] - '0') * 10 + (name[name.size() - 1] - '0');
}

// "EVOLFR03": a rising arpeggio, higher for each growth level, in the world's own key.
Buffer Evolution(const std::string& name)
{
    const int level = TwoDigits(name);
    const double root = 52.0 + double(HashName(name.substr(0, 6)) % 7) + level;
    Buffer out(Samples(1.2), 0.0);
    const double steps[] = {0, 4, 7, 12, 16};
    for (int i = 0; i < 5; ++i) {
        AddNote(out, 0.12 * i, 0.6, MidiToHz(root + steps[i]), 0.5, Wave::Triangle, 0.25);
        AddNote(out, 0.12 * i, 0.6, MidiToHz(root + steps[i] + 12), 0.15, Wave::Sine, 0.2);
    }
    return out;
}

// "AMBIFT05": a soft chord that breathes; every frequency and the breathing
// repeat a whole number of times in kAmbienceSeconds.
Buffer Ambience(const std::string& name)
{
    const int level = TwoDigits(name);
    const uint32_t world = HashName(name.substr(0, 6));
    const double span = kAmbienceSeconds;
    Buffer out(Samples(span), 0.0);
    const double root = MidiToHz(40.0 + double(world % 9));
    const double ratios[] = {1.0, 1.5, 2.0, 2.5, 3.0, 4.0};
    const int voices = 3 + std::min(level, 11) / 4;
    for (int v = 0; v < voices; ++v) {
        // Whole cycles in the span.
        const double cycles = std::round(root * ratios[v] * span);
        const double hz = cycles / span;
        const double breath = double(1 + (v + world) % 3) / span;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = double(i) / kSynthRate;
            double swell = 0.6 + 0.4 * std::sin(kTwoPi * breath * t + v);
            out[i] += 0.2 / (1 + v) * swell * std::sin(kTwoPi * hz * t);
        }
    }
    return out;
}

Buffer MenuCue(const std::string& name)
{
    const bool game = name.size() > 5 && name[5] == 'G';
    const std::string what = name.size() >= 8 ? name.substr(6) : "";
    const double base = game ? 660.0 : 880.0;
    Buffer out(Samples(0.3), 0.0);
    if (what == "VT") {
        AddNote(out, 0.0, 0.06, base, 0.6, Wave::Square, 0.03);
    } else if (what == "HZ") {
        AddNote(out, 0.0, 0.07, base * 1.125, 0.6, Wave::Square, 0.03);
    } else if (what == "SL") {
        AddNote(out, 0.0, 0.07, base, 0.6, Wave::Triangle, 0.05);
        AddNote(out, 0.07, 0.12, base * 1.5, 0.6, Wave::Triangle, 0.06);
    } else if (what == "IN") {
        AddGlide(out, 0.0, 0.25, 400.0, 1200.0, 0.6, 0.2);
    } else if (what == "OT") {
        AddGlide(out, 0.0, 0.25, 1200.0, 400.0, 0.6, 0.2);
    } else {
        AddNote(out, 0.0, 0.08, base, 0.6, Wave::Triangle, 0.04);
    }
    return out;
}

// The cues of play: "FX_ROTATE", "FX_LOCK", "FX_LINE1" to "FX_LINE9" (one
// rising note per line), "FX_TSPIN", "FX_RIBBON", "FX_LEVEL", "FX_WARN" and
// "FX_GARBAGE".
// Each is short, and each has a shape of its own so that they are told apart
// while the pieces fall. Empty for any other name.
Buffer PlayCue(const std::string& name, Random& random)
{
    Buffer out;
    if (name == "FX_ROTATE") {
        // A quick upward chirp.
        out.assign(Samples(0.08), 0.0);
        AddGlide(out, 0.0, 0.07, 700.0, 1400.0, 0.7, 0.05);
    } else if (name == "FX_LOCK") {
        // A low thud with a knock of noise.
        out.assign(Samples(0.12), 0.0);
        AddGlide(out, 0.0, 0.11, 220.0, 110.0, 0.8, 0.05);
        AddNoise(out, random, 0.0, 0.02, 0.4, 0.006, 0.3);
    } else if (name.size() == 8 && name.starts_with("FX_LINE") && name[7] >= '1' && name[7] <= '9') {
        // One note of a rising major arpeggio per line; the last rings on.
        const int lines = name[7] - '0';
        const double steps[] = {0, 4, 7, 12, 16, 19, 24, 28, 31};
        out.assign(Samples(0.07 * (lines - 1) + 0.22), 0.0);
        for (int i = 0; i < lines; ++i) {
            const double length = i + 1 == lines ? 0.2 : 0.09;
            AddNote(out, 0.07 * i, length, MidiToHz(72.0 + steps[i]), 0.5, Wave::Triangle, 0.1);
            AddNote(out, 0.07 * i, length, MidiToHz(84.0 + steps[i]), 0.15, Wave::Sine, 0.06);
        }
    } else if (name == "FX_TSPIN") {
        // A swirl: up, down and up again, higher each time.
        out.assign(Samples(0.46), 0.0);
        AddGlide(out, 0.0, 0.14, 500.0, 1000.0, 0.6, 0.3);
        AddGlide(out, 0.14, 0.14, 1000.0, 600.0, 0.6, 0.3);
        AddGlide(out, 0.28, 0.17, 600.0, 1400.0, 0.6, 0.15);
    } else if (name == "FX_RIBBON") {
        // A quick run up a pentatonic scale, from one wall to the other.
        out.assign(Samples(0.4), 0.0);
        const double steps[] = {0, 2, 4, 7, 9, 12, 14, 16};
        for (int i = 0; i < 8; ++i) {
            AddNote(out, 0.035 * i, i == 7 ? 0.15 : 0.06, MidiToHz(76.0 + steps[i]), 0.45, Wave::Sine, 0.08);
        }
    } else if (name == "FX_LEVEL") {
        // A small fanfare, its last note held.
        out.assign(Samples(0.7), 0.0);
        const double notes[] = {67, 72, 76, 79};
        for (int i = 0; i < 4; ++i) {
            const double length = i == 3 ? 0.38 : 0.11;
            AddNote(out, 0.1 * i, length, MidiToHz(notes[i]), 0.4, Wave::Square, 0.25);
            AddNote(out, 0.1 * i, length, MidiToHz(notes[i] + 12), 0.2, Wave::Sine, 0.25);
        }
    } else if (name == "FX_WARN") {
        // An alarm: four beeps, high and low in turn.
        out.assign(Samples(0.42), 0.0);
        for (int i = 0; i < 4; ++i) {
            AddNote(out, 0.105 * i, 0.08, i % 2 == 0 ? 880.0 : 660.0, 0.6, Wave::Square, 0.5);
        }
    } else if (name == "FX_GARBAGE") {
        // A rumble that sinks: low noise under a falling tone.
        out.assign(Samples(0.3), 0.0);
        AddNoise(out, random, 0.0, 0.3, 0.9, 0.12, 0.04);
        AddGlide(out, 0.0, 0.3, 160.0, 60.0, 0.5, 0.15);
    }
    return out;
}

}  // namespace

std::vector<int16_t> SynthEffect(const std::string& name)
{
    Random random(HashName(name));
    Buffer out;
    if (name.starts_with("FX_POP")) {
        // Higher for each pop level.
        const int level = std::max(1, TwoDigits(name));
        const double hz = 260.0 * std::pow(2.0, (level - 1) / 6.0);
        out.assign(Samples(0.2), 0.0);
        AddGlide(out, 0.0, 0.2, hz * 2.0, hz, 0.8, 0.05);
        AddNoise(out, random, 0.0, 0.01, 0.3, 0.003, 0.8);
    } else if (name == "FX_GATE") {
        // Noise whose filter opens as the gate swings, under a rising tone.
        out.assign(Samples(0.7), 0.0);
        double low = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = double(i) / kSynthRate;
            double sweep = 0.02 + 0.5 * t / 0.7;
            low += (random.Noise() - low) * sweep;
            out[i] = std::sin(std::numbers::pi * t / 0.7) * low;
        }
        AddGlide(out, 0.0, 0.7, 150.0, 600.0, 0.2, 0.5);
    } else if (Buffer cue = PlayCue(name, random); !cue.empty()) {
        out = std::move(cue);
    } else if (name.starts_with("MENU_")) {
        out = MenuCue(name);
    } else if (name.starts_with("EVOL")) {
        out = Evolution(name);
    } else if (name.starts_with("AMBI")) {
        return ToSamples(Ambience(name), 0.5);
    } else {
        // Any other name: a short blip of its own pitch.
        out.assign(Samples(0.15), 0.0);
        AddNote(out, 0.0, 0.15, 300.0 + random.Below(900), 0.6, Wave::Triangle, 0.06);
    }
    return ToSamples(out, 0.8);
}

std::vector<int16_t> SynthVoiceTone(const std::string& name)
{
    Random random(HashName(name));
    const double hz = 180.0 + random.Below(120);
    Buffer out(Samples(0.6), 0.0);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kSynthRate;
        double vibrato = 1.0 + 0.02 * std::sin(kTwoPi * 5.0 * t);
        double envelope = std::min(1.0, t / 0.03) * std::min(1.0, (0.6 - t) / 0.08);
        // A voice-like buzz: the fundamental and two formant-ish partials.
        out[i] = envelope * (std::sin(kTwoPi * hz * vibrato * t) + 0.5 * std::sin(kTwoPi * 3 * hz * vibrato * t) +
                             0.25 * std::sin(kTwoPi * 5 * hz * vibrato * t));
    }
    return ToSamples(out, 0.7);
}

std::vector<int16_t> SynthMusic(const std::string& name)
{
    Random random(HashName(name));
    const double bpm = 96.0 + 8.0 * random.Below(5);
    const double beat = 60.0 / bpm;
    const bool minor = random.Below(2) == 1;
    const double key = 45.0 + random.Below(7);
    // Scale degrees in semitones, and chord roots as degrees.
    const int major[] = {0, 2, 4, 5, 7, 9, 11};
    const int minorScale[] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = minor ? minorScale : major;
    const int progressions[4][4] = {{0, 4, 5, 3}, {0, 5, 3, 4}, {0, 3, 4, 4}, {5, 3, 0, 4}};
    const int* progression = progressions[random.Below(4)];
    const int bars = 16;
    const double barLength = 4 * beat;
    Buffer out(Samples(bars * barLength + 1.0), 0.0);
    auto degree = [scale](int d) { return scale[d % 7] + 12 * (d / 7); };

    int melody = 7;
    for (int bar = 0; bar < bars; ++bar) {
        const double barStart = bar * barLength;
        const int chord = progression[bar % 4];
        // Pad: the chord's three notes for the whole bar.
        for (int n = 0; n < 3; ++n) {
            AddNote(out, barStart, barLength, MidiToHz(key + 12 + degree(chord + 2 * n)), 0.08, Wave::Sine, 4.0);
        }
        // Bass: the root on every eighth, the fifth on the offbeats of the last beat.
        for (int e = 0; e < 8; ++e) {
            int note = e >= 6 && e % 2 == 1 ? degree(chord + 4) : degree(chord);
            AddNote(out, barStart + e * beat / 2, beat / 2, MidiToHz(key - 12 + note), 0.25, Wave::Triangle, 0.2);
        }
        // Melody: a walk on the scale from the second bar on, quarters and eighths.
        if (bar >= 1 && bar < bars - 1) {
            double t = 0.0;
            while (t < 4 * beat - 1e-9) {
                double length = random.Below(3) == 0 ? beat / 2 : beat;
                melody += int(random.Below(5)) - 2;
                melody = std::clamp(melody, 4, 14);
                if (random.Below(6) != 0) {
                    AddNote(out, barStart + t, length * 0.95, MidiToHz(key + 12 + degree(melody)), 0.18, Wave::Square,
                            0.3);
                }
                t += length;
            }
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on the eighths.
        for (int b = 0; b < 4; ++b) {
            const double at = barStart + b * beat;
            if (b % 2 == 0) {
                AddGlide(out, at, 0.18, 110.0, 45.0, 0.6, 0.08);
            } else {
                AddNoise(out, random, at, 0.15, 0.25, 0.05, 0.5);
            }
            AddNoise(out, random, at + beat / 2, 0.04, 0.06, 0.01, 0.95);
        }
    }
    // The last bar fades to the end.
    const size_t fadeFrom = Samples((bars - 1) * barLength);
    for (size_t i = fadeFrom; i < out.size(); ++i) {
        out[i] *= std::max(0.0, 1.0 - double(i - fadeFrom) / double(out.size() - fadeFrom));
    }
    return ToSamples(out, 0.8);
}
