#include "transcription/octave_check.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace hummerlin::transcription {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
// The detuning tried around each frequency: the note's pitch is rounded to a semitone, and a
// tone may sit up to half a semitone from it.
constexpr double DETUNE_CENTS[] = {-40.0, -20.0, 0.0, 20.0, 40.0};

double frequency_of(double midi_note) {
    return 440.0 * std::pow(2.0, (midi_note - 69.0) / 12.0);
}

// Power at `hz` of the Hann-windowed `length` samples from `first` (Goertzel).
double power_at(const std::vector<float>& audio, std::size_t first, std::size_t length, double hz,
                double rate) {
    const double w = TWO_PI * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double hann =
            0.5 - 0.5 * std::cos(TWO_PI * static_cast<double>(i) / static_cast<double>(length));
        const double s0 = hann * audio[first + i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The largest power within the detuning around `hz`, summed over the windows.
double band_power(const std::vector<float>& audio, const std::vector<std::size_t>& windows,
                  std::size_t length, double hz, double rate) {
    double best = 0.0;
    for (const double cents : DETUNE_CENTS) {
        const double f = hz * std::pow(2.0, cents / 1200.0);
        if (f >= 0.5 * rate) {
            continue;
        }
        double sum = 0.0;
        for (const std::size_t first : windows) {
            sum += power_at(audio, first, length, f, rate);
        }
        best = std::max(best, sum);
    }
    return best;
}

// Power at exactly `hz`, summed over the windows: neighbouring semitones a few bins apart
// are told apart only without the detuning band_power allows.
double exact_power(const std::vector<float>& audio, const std::vector<std::size_t>& windows,
                   std::size_t length, double hz, double rate) {
    double sum = 0.0;
    for (const std::size_t first : windows) {
        sum += hz < 0.5 * rate ? power_at(audio, first, length, hz, rate) : 0.0;
    }
    return sum;
}

// Windows of `length` samples evenly spread over [begin, end), at most `most`; none when the
// span is shorter than one window.
std::vector<std::size_t> windows_over(std::size_t begin, std::size_t end, std::size_t length,
                                      std::size_t most) {
    std::vector<std::size_t> windows;
    if (length == 0 || begin + length > end) {
        return windows;
    }
    const std::size_t room = end - length - begin;
    const std::size_t count = std::min(most, 1 + room / length);
    for (std::size_t k = 0; k < count; ++k) {
        windows.push_back(begin + (count == 1 ? room / 2 : room * k / (count - 1)));
    }
    return windows;
}

} // namespace

void raise_octave_errors(const TakeTrace& trace, std::vector<RenderedNote>& notes,
                         const RefineThresholds& limits) {
    if (trace.audio.empty() || trace.sample_rate <= 0.0) {
        return;
    }
    const double rate = trace.sample_rate;
    const auto length = static_cast<std::size_t>(limits.octave_window_ms * 1e-3 * rate);
    const auto skip = static_cast<std::size_t>(limits.octave_skip_ms * 1e-3 * rate);
    const double margin = std::pow(10.0, limits.octave_margin_db / 10.0);
    const double semitone_margin = std::pow(10.0, limits.semitone_margin_db / 10.0);
    for (RenderedNote& n : notes) {
        const double pitch = static_cast<double>(n.note) - trace.pitch_shift;
        if (pitch < limits.octave_check_min_note || n.note + 12 > 127) {
            continue;
        }
        // Windows over the note past its attack, none past the audio kept.
        const auto windows =
            windows_over(static_cast<std::size_t>(n.onset_sample) + skip,
                         std::min<std::size_t>(n.offset_sample, trace.audio.size()), length,
                         static_cast<std::size_t>(limits.octave_max_windows));
        if (windows.empty()) {
            continue;
        }
        const double f = frequency_of(pitch);
        const double own = band_power(trace.audio, windows, length, f, rate);
        const double octave = band_power(trace.audio, windows, length, 2.0 * f, rate);
        const double third = band_power(trace.audio, windows, length, 3.0 * f, rate);
        if (octave > margin * own && octave > margin * third) {
            n.note = static_cast<std::uint8_t>(n.note + 12);
        }
        // Near the top of its range the real-time estimate reads up to a semitone flat: the
        // note goes to the neighbour that holds clearly more of the tone.
        const double sounding = static_cast<double>(n.note) - trace.pitch_shift;
        if (sounding < limits.semitone_check_min_note) {
            continue;
        }
        const double here = exact_power(trace.audio, windows, length, frequency_of(sounding), rate);
        for (const int step : {-1, 1}) {
            const int moved = n.note + step;
            if (moved < 0 || moved > 127) {
                continue;
            }
            const double there =
                exact_power(trace.audio, windows, length, frequency_of(sounding + step), rate);
            if (there > semitone_margin * here) {
                n.note = static_cast<std::uint8_t>(moved);
                break;
            }
        }
    }
}

void remove_toneless_low_notes(const TakeTrace& trace, std::vector<RenderedNote>& notes,
                               const RefineThresholds& limits) {
    if (trace.audio.empty() || trace.sample_rate <= 0.0) {
        return;
    }
    const double rate = trace.sample_rate;
    const double margin = std::pow(10.0, limits.tone_margin_db / 10.0);
    const auto longest = static_cast<std::size_t>(limits.tone_window_ms * 1e-3 * rate);
    std::erase_if(notes, [&](const RenderedNote& n) {
        const double pitch = static_cast<double>(n.note) - trace.pitch_shift;
        if (pitch >= limits.tone_check_below_note) {
            return false;
        }
        // One window as long as the note allows, up to the length that resolves half a
        // harmonic's spacing.
        const std::size_t end = std::min<std::size_t>(n.offset_sample, trace.audio.size());
        const auto begin = static_cast<std::size_t>(n.onset_sample);
        if (end <= begin) {
            return false;
        }
        const std::size_t length = std::min(longest, end - begin);
        const std::vector<std::size_t> window = {begin + (end - begin - length) / 2};
        const double f = frequency_of(pitch);
        double harmonics = 0.0, between = 0.0;
        for (int k = 1; k <= 4; ++k) {
            harmonics += band_power(trace.audio, window, length, k * f, rate);
            // Both sides, so a spectrum falling steeply (rumble's) is no tone.
            between += 0.5 * (band_power(trace.audio, window, length, (k - 0.5) * f, rate) +
                              band_power(trace.audio, window, length, (k + 0.5) * f, rate));
        }
        return harmonics < margin * between;
    });
}

} // namespace hummerlin::transcription
