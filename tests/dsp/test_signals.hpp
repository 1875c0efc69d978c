#pragma once
// Synthetic input for the tracker tests: phase-continuous tones delivered hop by hop, and a
// runner that records what every hop produced.

#include "dsp/pitch_tracker.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace hummerlin::dsp::test {

inline constexpr double TWO_PI = 6.283185307179586;

/// A sine whose frequency and amplitude may change at any sample without a phase jump.
struct Tone {
    double sample_rate = 48000.0;
    double frequency = 440.0;
    double amplitude = 0.5;
    double phase = 0.0;

    float next() {
        const float v = static_cast<float>(amplitude * std::sin(phase));
        phase += TWO_PI * frequency / sample_rate;
        if (phase > TWO_PI) {
            phase -= TWO_PI;
        }
        return v;
    }
};

using Hop = std::array<float, HOP_SIZE>;

struct HopResult {
    float level_db = 0.0f;
    float pitch = 0.0f;
    float confidence = 0.0f;
    std::vector<TrackerNote> notes;
};

/// Feeds `hops` hops to `tracker`; `fill(hop_number, hop)` (hop numbers from 1) writes each
/// hop's samples. Returns one result per hop, index 0 = hop 1.
inline std::vector<HopResult> run_hops(PitchTracker& tracker, std::size_t hops,
                                       const std::function<void(std::size_t, Hop&)>& fill) {
    std::vector<HopResult> results;
    Hop hop{};
    TrackerNotes notes;
    for (std::size_t h = 1; h <= hops; ++h) {
        fill(h, hop);
        notes.clear();
        tracker.process_hop(hop.data(), notes);
        results.push_back(
            {tracker.level_db, tracker.pitch, tracker.confidence(), {notes.begin(), notes.end()}});
    }
    return results;
}

/// A steady tone for every hop.
inline std::vector<HopResult> run_tone(PitchTracker& tracker, std::size_t hops, Tone tone) {
    return run_hops(tracker, hops, [&](std::size_t, Hop& hop) {
        for (float& s : hop) {
            s = tone.next();
        }
    });
}

/// Hop numbers (from 1) that produced records.
inline std::vector<std::size_t> hops_with_notes(const std::vector<HopResult>& results) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!results[i].notes.empty()) {
            out.push_back(i + 1);
        }
    }
    return out;
}

inline bool is_on(const TrackerNote& n, int note, int velocity) {
    return n.flags == 0 && n.note == note && n.velocity == velocity;
}

inline bool is_off(const TrackerNote& n) {
    return n.flags == TrackerNote::NOTE_OFF && n.note == 0 && n.velocity == 0;
}

} // namespace hummerlin::dsp::test
