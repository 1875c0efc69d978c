#pragma once
// What the whole engine is built around, declared once: the hops, the two ranges a tracker
// runs in, and the detection settings with their defaults (which the parameter table offers
// hosts as its own).

#include <cstddef>
#include <cstdint>

namespace hummerlin::dsp {

/// Samples per analysis hop, whatever the sample rate.
inline constexpr std::size_t HOP_SIZE = 512;
/// The shortest hop any tracker uses ("Fast response"), for sizing event queues.
inline constexpr std::size_t MIN_HOP_SIZE = 32;

enum class TrackerMode { Melody, Bass };

/// Milliseconds a hop of `hop` samples lasts at `sample_rate`, in single precision (every
/// setting given in milliseconds becomes hops through this).
inline float hop_ms(float sample_rate, std::size_t hop = HOP_SIZE) noexcept {
    return static_cast<float>(hop) * 1000.0f / sample_rate;
}

/// The user's detection settings, as the note decisions read them.
struct NoteSettings {
    float gate_db = -45.0f;         // level below which a hop is unvoiced
    float split_cents = 80.0f;      // distance from the note that makes a new-note candidate
    float min_confidence = 0.5f;    // confidence needed to start a note
    std::size_t settle_hops = 3;    // hops a pitch must hold before a note starts or changes
    std::uint32_t release_hops = 5; // unvoiced hops after which the sounding note ends
};

inline constexpr NoteSettings DEFAULT_NOTE_SETTINGS{};

/// The default settle and release times: the default hop counts above at 48 kHz.
inline constexpr float DEFAULT_SETTLE_MS = 32.0f;
inline constexpr float DEFAULT_RELEASE_MS = 53.0f;

} // namespace hummerlin::dsp
