#include "dsp/fast_tracker.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hummerlin::dsp {

namespace {

struct FastConstants {
    float analysis_rate; // the rate the estimate runs at, about
    float highpass_hz;   // rumble below the range is kept out of the estimate and the level
    float min_freq;
    float max_freq;
    float window_ms; // the newest stretch an estimate describes
    float hop_ms;    // about; rounded to whole downsampled samples
    float onset_ms;  // agreeing estimates needed to start a note
    float rearticulate_ms;
    float low_pitch; // MIDI note below which onsets need a longer run
};

FastConstants constants_for(TrackerMode mode) {
    switch (mode) {
    case TrackerMode::Bass:
        return {12000.0f, 20.0f, 28.0f, 500.0f, 24.0f, 5.3f, 16.0f, 20.0f, 36.0f};
    case TrackerMode::Melody:
        break;
    }
    // Whistling reaches 2.1 kHz; 24 kHz leaves more than 11 samples per period there, and the
    // search goes a little higher so a note at the top is not at the edge of the lag range.
    // The high-pass sits just below the lowest note: rumble reaches up to it, so below E2
    // (82 Hz) a note must hold for longer before it starts.
    return {24000.0f, 48.0f, 55.0f, 2400.0f, 9.0f, 2.7f, 8.0f, 10.0f, 40.0f};
}

std::size_t factor_for(TrackerMode mode, float sample_rate) {
    const float f = std::round(sample_rate / constants_for(mode).analysis_rate);
    return f < 1.0f ? 1 : static_cast<std::size_t>(f);
}

float rate_for(TrackerMode mode, float sample_rate) {
    return sample_rate / static_cast<float>(factor_for(mode, sample_rate));
}

std::size_t samples_for(float ms, float rate) {
    return std::max<std::size_t>(static_cast<std::size_t>(std::lround(ms * rate / 1000.0f)), 1);
}

std::size_t hop_for(TrackerMode mode, float sample_rate) {
    const std::size_t factor = factor_for(mode, sample_rate);
    const std::size_t down = samples_for(constants_for(mode).hop_ms, rate_for(mode, sample_rate));
    const std::size_t floor = (MIN_HOP_SIZE + factor - 1) / factor * factor;
    return std::clamp(down * factor, floor, HOP_SIZE / factor * factor);
}

std::size_t hops_for(float ms, float ms_per_hop) {
    return std::max<std::size_t>(static_cast<std::size_t>(std::lround(ms / ms_per_hop)), 2);
}

constexpr float LEVEL_FLOOR_RMS = 0.000001f; // -120 dB
// Below the gate by this much, no estimate is taken: no note can start or be held there.
constexpr float ESTIMATE_BELOW_GATE_DB = 6.0f;

} // namespace

FastTracker::FastTracker(TrackerMode mode, float sample_rate)
    : ms_per_hop(hop_ms(sample_rate, hop_for(mode, sample_rate))), mode_(mode),
      hop_size_(hop_for(mode, sample_rate)), hearing_delay_(hearing_delay_for(mode, sample_rate)),
      down_(factor_for(mode, sample_rate), hop_for(mode, sample_rate)),
      highpass_(rate_for(mode, sample_rate), constants_for(mode).highpass_hz),
      yin_(rate_for(mode, sample_rate), constants_for(mode).min_freq,
           std::min(constants_for(mode).max_freq, 0.4f * rate_for(mode, sample_rate)),
           samples_for(constants_for(mode).window_ms, rate_for(mode, sample_rate))),
      history_(yin_.history_size(), 0.0f),
      scratch_(hop_for(mode, sample_rate) / factor_for(mode, sample_rate), 0.0f),
      timing_{hops_for(constants_for(mode).onset_ms, ms_per_hop),
              static_cast<std::uint32_t>(hops_for(constants_for(mode).rearticulate_ms, ms_per_hop)),
              ms_per_hop, constants_for(mode).low_pitch} {}

std::size_t FastTracker::hop_size_for(TrackerMode mode, float sample_rate) noexcept {
    return hop_for(mode, sample_rate);
}

std::size_t FastTracker::hearing_delay_for(TrackerMode mode, float sample_rate) noexcept {
    const std::size_t factor = factor_for(mode, sample_rate);
    const std::size_t window =
        samples_for(constants_for(mode).window_ms, rate_for(mode, sample_rate));
    return window * factor + FastDownsampler::delay_for(factor);
}

void FastTracker::reset() noexcept {
    down_.reset();
    highpass_.reset();
    std::fill(history_.begin(), history_.end(), 0.0f);
    filled_ = 0;
    notes_.reset();
    level_db = -120.0f;
    pitch = 0.0f;
    confidence_ = 0.0f;
}

// RMS of the stretch the estimate describes: a hop alone is shorter than a low note's period.
float FastTracker::measure_level() const noexcept {
    const std::size_t w = yin_.window();
    const float* newest = history_.data() + (history_.size() - w);
    float sum = 0.0f;
    for (std::size_t i = 0; i < w; ++i) {
        sum = sum + newest[i] * newest[i];
    }
    const float rms = std::sqrt(sum / static_cast<float>(w));
    return 20.0f * std::log10(std::max(rms, LEVEL_FLOOR_RMS));
}

void FastTracker::process_hop(const float* hop, TrackerNotes& out) noexcept {
    const std::size_t n = history_.size();
    const std::size_t k = scratch_.size();
    down_.push(hop, hop_size_, scratch_.data());
    highpass_.run(scratch_.data(), k);
    std::memmove(history_.data(), history_.data() + k, (n - k) * sizeof(float));
    std::memcpy(history_.data() + (n - k), scratch_.data(), k * sizeof(float));
    filled_ = std::min(filled_ + k, n);
    level_db = measure_level();

    PitchEstimate estimate;
    if (filled_ >= n && level_db >= gate_db - ESTIMATE_BELOW_GATE_DB) {
        estimate = yin_.estimate(history_.data());
    }
    pitch = estimate.pitch;
    confidence_ = estimate.confidence;

    const NoteSettings settings{gate_db, split_cents, min_confidence, settle_hops, release_hops};
    notes_.step(level_db, estimate, settings, timing_, out);
}

} // namespace hummerlin::dsp
