#include "melodies.hpp"

#include "tools/render/midi_file_writer.hpp"

#include <algorithm>
#include <random>

namespace hummerlin::eval {
namespace {

constexpr double SECTION_REST_S = 0.6;
constexpr double RATE = 48000.0; // the time base of the MIDI writer's sample positions

class Composer {
public:
    Composer(std::uint32_t seed, int lo, int hi) : rng_(seed), lo_(lo), hi_(hi) {}

    std::vector<TrueNote> compose() {
        scale();
        leaps();
        repeats();
        legato();
        run();
        held();
        return notes_;
    }

private:
    int uniform(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    double uniform(double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(rng_);
    }
    int velocity() { return uniform(70, 115); }
    int clamp(int n) const { return std::clamp(n, lo_, hi_); }

    void add(int note, double length, double gap) {
        notes_.push_back({now_, now_ + length, clamp(note), velocity()});
        now_ += length + gap;
    }
    void rest() { now_ += SECTION_REST_S; }

    // Up and down a major scale, detached.
    void scale() {
        static constexpr int STEPS[] = {0, 2, 4, 5, 7, 9, 11, 12};
        const int root = uniform(lo_, std::max(lo_, hi_ - 12));
        const double length = uniform(0.22, 0.3);
        for (int s : STEPS) {
            add(root + s, length, 0.04);
        }
        for (int i = 6; i >= 0; --i) {
            add(root + STEPS[i], length, 0.04);
        }
        rest();
    }
    // Intervals of a fourth to an octave in both directions.
    void leaps() {
        int note = uniform(lo_ + 5, hi_ - 5);
        for (int i = 0; i < 8; ++i) {
            add(note, uniform(0.3, 0.4), uniform(0.08, 0.15));
            const int jump = uniform(5, 12);
            note = note + jump <= hi_ && (note - jump < lo_ || uniform(0, 1) == 1) ? note + jump
                                                                                   : note - jump;
        }
        rest();
    }
    // The same pitch struck again after gaps of 50, 100 and 150 ms, and sung again with no
    // gap at all (the next note starts as the last one ends: a new attack, no rest).
    void repeats() {
        static constexpr double GAPS[] = {0.05, 0.1, 0.15, 0.0};
        for (const double gap : GAPS) {
            const int note = uniform(lo_, hi_);
            for (int i = 0; i < 4; ++i) {
                add(note, uniform(0.2, 0.3), i < 3 ? gap : 0.3);
            }
        }
        rest();
    }
    // Steps of one to four semitones with no gap.
    void legato() {
        int note = uniform(lo_ + 4, hi_ - 4);
        for (int i = 0; i < 10; ++i) {
            add(note, uniform(0.25, 0.35), 0.0);
            const int step = (uniform(0, 1) == 1 ? 1 : -1) * uniform(1, 4);
            // Never the same note twice in a row: legato repeats have no onset to find.
            note = note + step >= lo_ && note + step <= hi_ ? note + step : note - step;
        }
        rest();
    }
    // A fast stepwise run, sixteenths at about 125 BPM.
    void run() {
        static constexpr int SCALE[] = {0, 2, 4, 5, 7, 9, 11};
        const int root = uniform(lo_, std::max(lo_, hi_ - 12));
        const double length = uniform(0.11, 0.13);
        const int n = uniform(8, 12);
        const int top = n / 2;
        for (int i = 0; i < n; ++i) {
            const int degree = i <= top ? i : 2 * top - i; // up, then back down
            add(root + SCALE[degree % 7] + 12 * (degree / 7), length, 0.0);
        }
        rest();
    }
    void held() {
        add(uniform(lo_, hi_), uniform(1.2, 1.8), 0.3);
        add(uniform(lo_, hi_), uniform(1.2, 1.8), 0.0);
    }

    std::mt19937 rng_;
    int lo_;
    int hi_;
    double now_ = 0.5;
    std::vector<TrueNote> notes_;
};

std::uint64_t sample_of(double seconds) {
    return static_cast<std::uint64_t>(seconds * RATE + 0.5);
}

} // namespace

std::vector<TrueNote> make_melody(std::uint32_t seed, int lo, int hi) {
    return Composer(seed, lo, hi).compose();
}

double clip_length_s(const std::vector<TrueNote>& notes) {
    return notes.empty() ? 1.0 : notes.back().offset_s + 1.0;
}

std::string melody_midi_file(const std::vector<TrueNote>& notes, int program) {
    tools::Rendering r;
    r.sample_rate = RATE;
    r.total_frames = sample_of(clip_length_s(notes));
    for (const TrueNote& n : notes) {
        lib::MidiOutEvent e;
        e.kind = lib::MidiEventKind::NoteOn;
        e.note = static_cast<std::uint8_t>(n.note);
        e.velocity = static_cast<float>(n.velocity) / 127.0f;
        r.events.push_back({sample_of(n.onset_s), e});
        e.kind = lib::MidiEventKind::NoteOff;
        e.velocity = 0.5f;
        r.events.push_back({sample_of(n.offset_s), e});
    }
    // A note-off sorts before a note-on at the same time, so legato notes do not overlap.
    std::stable_sort(r.events.begin(), r.events.end(), [](const auto& a, const auto& b) {
        if (a.sample != b.sample) {
            return a.sample < b.sample;
        }
        return a.event.kind == lib::MidiEventKind::NoteOff &&
               b.event.kind != lib::MidiEventKind::NoteOff;
    });
    std::string file = tools::build_midi_file(r);
    // The renderer's writer has no program change; it goes first in the one track, whose
    // chunk starts after the 14-byte header and whose length follows "MTrk".
    constexpr std::size_t TRACK_LENGTH_AT = 18;
    constexpr std::size_t TRACK_DATA_AT = 22;
    file.insert(TRACK_DATA_AT, {'\0', static_cast<char>(0xC0), static_cast<char>(program)});
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        length = (length << 8) | static_cast<std::uint8_t>(file[TRACK_LENGTH_AT + i]);
    }
    length += 3;
    for (std::size_t i = 0; i < 4; ++i) {
        file[TRACK_LENGTH_AT + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    }
    return file;
}

} // namespace hummerlin::eval
