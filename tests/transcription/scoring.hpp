#pragma once
// Note-level scores of a transcription against its ground truth.

#include "melodies.hpp"

#include <cstddef>
#include <vector>

namespace hummerlin::eval {

/// Counts that add up over clips; the rates are taken from the sums.
struct Score {
    std::size_t reference = 0;   // true notes
    std::size_t estimated = 0;   // transcribed notes
    std::size_t onset_50 = 0;    // matched with onsets within 50 ms, same note
    std::size_t onset_150 = 0;   // within 150 ms
    std::size_t with_offset = 0; // within 50 ms and the offset within max(50 ms, 20 %)
    std::size_t octave = 0;      // true notes found only an octave or two off
    double seconds = 0.0;
    // Sums over the notes found within 150 ms, true velocity x against transcribed y.
    double vx = 0.0, vy = 0.0, vxx = 0.0, vyy = 0.0, vxy = 0.0;
    // Transcribed minus true onset of each note found within 150 ms, in seconds.
    std::vector<double> onset_delays;
    // True notes that repeat the note before them, by the gap between the two (no gap, about
    // 50, 100 and 150 ms), and how many of them were found within 150 ms.
    static constexpr std::size_t GAP_CLASSES = 4;
    std::size_t repeats[GAP_CLASSES] = {};
    std::size_t repeats_found[GAP_CLASSES] = {};

    Score& operator+=(const Score& o);
    double f1_50() const { return f1(onset_50); }
    double f1_150() const { return f1(onset_150); }
    double f1_offset() const { return f1(with_offset); }
    double octave_rate() const;
    double notes_per_minute() const; // of estimated notes: the false-note rate on silence
    /// Correlation of the found notes' velocities with the true ones (0 with too few).
    double velocity_correlation() const;
    /// The `q` quantile (0..1) of the onset delays, in ms (0 with none).
    double delay_ms(double q) const;
    /// Transcribed notes that match no true note within 150 ms.
    std::size_t false_notes() const { return estimated - onset_150; }
    double f1(std::size_t matched) const;
    /// The share of repeats after gap class `gap` (0: none, 1..3: 50, 100, 150 ms) found.
    double repeat_recall(std::size_t gap) const;
};

/// Scores `estimated` against `reference` (both in onset order) over a clip of `seconds`.
Score score_notes(const std::vector<TrueNote>& reference, const std::vector<TrueNote>& estimated,
                  double seconds);

} // namespace hummerlin::eval
