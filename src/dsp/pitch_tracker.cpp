#include "dsp/pitch_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hummerlin::dsp {

namespace {

struct ModeConstants {
    std::size_t frame_size;
    float min_freq;
    float max_freq;
};

ModeConstants constants_for(TrackerMode mode) {
    switch (mode) {
    case TrackerMode::Bass:
        return {4096, 28.0f, 500.0f};
    case TrackerMode::Melody:
        break;
    }
    return {2048, 55.0f, 1200.0f};
}

constexpr float LEVEL_FLOOR_RMS = 0.000001f; // -120 dB
constexpr float INV_HOP_SIZE = 0.001953125f; // 1 / 512, exact

} // namespace

PitchTracker::PitchTracker(TrackerMode mode, float sample_rate)
    : ms_per_hop(hop_ms(sample_rate)), mode_(mode),
      detector_(constants_for(mode).frame_size, sample_rate, constants_for(mode).min_freq,
                constants_for(mode).max_freq),
      ring_(constants_for(mode).frame_size, 0.0f) {}

void PitchTracker::reset() noexcept {
    std::fill(ring_.begin(), ring_.end(), 0.0f);
    filled_ = 0;
    notes_.reset();
    level_db = -120.0f;
    pitch = 0.0f;
    confidence_ = 0.0f;
}

// RMS of the newest hop in dB, summed oldest to newest in single precision.
float PitchTracker::measure_level() const noexcept {
    const float* newest = ring_.data() + (ring_.size() - HOP_SIZE);
    float sum = 0.0f;
    for (std::size_t i = 0; i < HOP_SIZE; ++i) {
        sum = sum + newest[i] * newest[i];
    }
    const float rms = std::sqrt(sum * INV_HOP_SIZE);
    const float floored = std::max(rms, LEVEL_FLOOR_RMS);
    return 20.0f * static_cast<float>(std::log10(static_cast<double>(floored)));
}

void PitchTracker::process_hop(const float* hop, TrackerNotes& out) noexcept {
    // 1. Hop intake: the oldest hop falls out of the frame, the new one goes to the end.
    const std::size_t n = ring_.size();
    std::memmove(ring_.data(), ring_.data() + HOP_SIZE, (n - HOP_SIZE) * sizeof(float));
    std::memcpy(ring_.data() + (n - HOP_SIZE), hop, HOP_SIZE * sizeof(float));
    const std::size_t was = filled_ + HOP_SIZE;
    filled_ = std::min(was, n);

    // 2. Level of the new hop.
    level_db = measure_level();

    // 3. Pitch, once the frame is full.
    PitchEstimate estimate;
    if (was >= n) {
        estimate = path_ == AnalysisPath::Fast ? detector_.estimate(ring_.data())
                                               : detector_.estimate_reference(ring_.data());
    }
    pitch = estimate.pitch;
    confidence_ = estimate.confidence;

    // 4. Note decisions.
    const NoteSettings settings{gate_db, split_cents, min_confidence, settle_hops, release_hops};
    notes_.step(level_db, estimate, settings, out);
}

} // namespace hummerlin::dsp
