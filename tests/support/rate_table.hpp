#pragma once
// The table over which every sample rate must hear the same notes: the usual rates up to
// 384 kHz, both ranges with tones at their edges and in their middle, each as a sine and as
// a voice-like tone with harmonics. Whatever layer a test drives (the processor, a face, the
// renderer), it turns what came out into HeardNotes and compares each rate with 48 kHz.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace hummerlin::tests {

inline constexpr std::array<double, 7> TABLE_RATES = {44100.0,  48000.0,  88200.0, 96000.0,
                                                      176400.0, 192000.0, 384000.0};
inline constexpr double REFERENCE_RATE = 48000.0;
/// How far a note's onset may lie from where 48 kHz puts it: one 48 kHz hop.
inline constexpr double ONSET_TOLERANCE_S = 512.0 / 48000.0;

enum class Timbre { Sine, Voice };

struct RangeTones {
    const char* name;
    bool bass;
    std::array<int, 3> notes; // lowest, middle, highest: MIDI note numbers
};

// Melody hears 55 to 1200 Hz, Bass 28 to 500 Hz. Melody: 55 Hz, 220 Hz, 1175 Hz. Bass: 29.1 Hz,
// 87.3 Hz and 494 Hz.
inline constexpr std::array<RangeTones, 2> TABLE_RANGES = {{
    {"Melody", false, {33, 57, 86}},
    {"Bass", true, {22, 41, 71}},
}};

inline double note_hz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/// Where a table tone starts and how long it sounds, in seconds.
inline constexpr double TONE_START_S = 0.1;
inline constexpr double TONE_LENGTH_S = 0.6;
inline constexpr double TONE_CLIP_S = 1.1; // the tone, then silence for its note-off

/// A table clip at `rate`: silence, the tone (5 ms fades), silence. The voice has six
/// harmonics falling off as a sung vowel's do, so its level lies where a voice's does.
inline std::vector<float> table_clip(Timbre timbre, int note, double rate) {
    const auto n = static_cast<std::size_t>(TONE_CLIP_S * rate);
    const auto start = static_cast<std::size_t>(TONE_START_S * rate);
    const auto length = static_cast<std::size_t>(TONE_LENGTH_S * rate);
    const double fade = 0.005 * rate;
    const double step = 2.0 * 3.141592653589793 * note_hz(note) / rate;
    std::vector<float> v(n, 0.0f);
    for (std::size_t i = 0; i < length && start + i < n; ++i) {
        const double t = static_cast<double>(i);
        const double edge = std::min({1.0, t / fade, static_cast<double>(length - i) / fade});
        const double phase = step * t;
        double s = std::sin(phase);
        if (timbre == Timbre::Voice) {
            s = 0.0;
            for (int h = 1; h <= 6; ++h) {
                s += std::sin(h * phase + 0.4 * h) / (h * h);
            }
        }
        v[start + i] = static_cast<float>(0.4 * edge * s);
    }
    return v;
}

struct HeardNote {
    int note = -1;
    int velocity = 0; // 7-bit
    double onset_s = 0.0;
    double offset_s = -1.0; // -1 while it sounds
};

inline std::string table_case(double rate, const RangeTones& range, int note, Timbre timbre) {
    std::ostringstream s;
    s << rate << " Hz, " << range.name << ", note " << note
      << (timbre == Timbre::Sine ? ", sine" : ", voice");
    return s.str();
}

/// The rate a table rate's analysis runs at, whose hearing it must reproduce: 44.1 kHz for
/// 88.2 and 176.4 kHz, 48 kHz for 96, 192 and 384 kHz (a power-of-two division, exact).
inline double twin_rate(double rate) {
    while (rate > 50000.0) {
        rate *= 0.5;
    }
    return rate;
}

/// The note sounding at `t` seconds, or -1.
inline int note_at(const std::vector<HeardNote>& notes, double t) {
    for (const HeardNote& n : notes) {
        if (n.onset_s <= t && (n.offset_s < 0.0 || t < n.offset_s)) {
            return n.note;
        }
    }
    return -1;
}

/// Notes shorter than this are left out of comparisons: the short wrong note Bass may start a
/// tone with (its onset frame still half silent) comes or goes with the faintest difference
/// in the input, at any rate, 48 kHz included; the tone's own note then starts where it would
/// have started anyway.
inline constexpr double GLITCH_S = 0.1;

/// Where `got` differs from `want` (empty: nowhere), leaving out glitches. Always the note
/// sequence; with `timing`, also each onset and offset within one 48 kHz hop and each velocity
/// within 1.
inline std::string hearing_differences(std::vector<HeardNote> got, std::vector<HeardNote> want,
                                       bool timing) {
    auto held = [](std::vector<HeardNote>& v) {
        std::erase_if(v, [](const HeardNote& n) {
            return n.offset_s >= 0.0 && n.offset_s - n.onset_s < GLITCH_S;
        });
    };
    held(got);
    held(want);
    auto list = [](const std::vector<HeardNote>& v) {
        std::ostringstream s;
        for (const HeardNote& n : v) {
            s << ' ' << n.note << " v" << n.velocity << " at " << n.onset_s << ".." << n.offset_s;
        }
        return s.str();
    };
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        const HeardNote& g = got[i];
        const HeardNote& w = want[i];
        same = g.note == w.note &&
               (!timing || (std::abs(g.onset_s - w.onset_s) <= ONSET_TOLERANCE_S &&
                            std::abs(g.offset_s - w.offset_s) <= ONSET_TOLERANCE_S &&
                            std::abs(g.velocity - w.velocity) <= 1));
    }
    return same ? std::string() : "heard" + list(got) + "; wanted" + list(want);
}

} // namespace hummerlin::tests
