/*
 * Scores a transcription by pairing its notes with the true ones. score_notes runs the matcher
 * three times over the same two lists, with different tolerances, and stores raw counts and sums
 * in a Score. Scores of several clips are then added, and the rate methods divide only when
 * called, so a pooled rate weighs each note equally rather than each clip.
 */
#include "scoring.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace hummerlin::eval {
namespace {

constexpr double OFFSET_MIN_S = 0.05;
constexpr double OFFSET_FRACTION = 0.2;
constexpr double OCTAVE_ONSET_S = 0.15;
constexpr double GAP_STEP_S = 0.05;

// The gap class of a true note that repeats the one before it (see Score::repeats), or -1.
int gap_class(const std::vector<TrueNote>& ref, std::size_t r) {
    if (r == 0 || ref[r].note != ref[r - 1].note) {
        return -1;
    }
    // Both bounds matter: an overlap of more than 1 ms has no class, and a gap of 0.12 s rounds to
    // class 2 while 0.18 s rounds to 4 and is dropped.
    const double gap = ref[r].onset_s - ref[r - 1].offset_s;
    const long k = std::lround(gap / GAP_STEP_S);
    return gap < -0.001 || k >= static_cast<long>(Score::GAP_CLASSES) ? -1 : static_cast<int>(k);
}

// One-to-one pairs of equal notes whose onsets (and, when asked, offsets) lie within
// tolerance, closest onsets first.
std::size_t matches(const std::vector<TrueNote>& ref, const std::vector<TrueNote>& est,
                    double onset_tolerance, bool offsets, std::vector<bool>* ref_matched,
                    Score* velocities = nullptr) {
    struct Pair {
        double distance;
        std::size_t r;
        std::size_t e;
    };
    std::vector<Pair> pairs;
    for (std::size_t r = 0; r < ref.size(); ++r) {
        for (std::size_t e = 0; e < est.size(); ++e) {
            const double d = std::fabs(est[e].onset_s - ref[r].onset_s);
            if (est[e].note != ref[r].note || d > onset_tolerance) {
                continue;
            }
            // A 0.5 s note may end 0.1 s off; below 0.25 s the 50 ms minimum takes over.
            const double length = ref[r].offset_s - ref[r].onset_s;
            if (offsets && std::fabs(est[e].offset_s - ref[r].offset_s) >
                               std::max(OFFSET_MIN_S, OFFSET_FRACTION * length)) {
                continue;
            }
            pairs.push_back({d, r, e});
        }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    // Each note is used once, so the count never exceeds either list's size and Score::false_notes
    // cannot wrap below zero.
    std::vector<bool> used_r(ref.size()), used_e(est.size());
    std::size_t count = 0;
    for (const Pair& p : pairs) {
        if (!used_r[p.r] && !used_e[p.e]) {
            used_r[p.r] = used_e[p.e] = true;
            ++count;
            // These sums must cover the same pairs as onset_150, which velocity_correlation uses
            // as their count, so only the 150 ms pass hands in a Score.
            if (velocities != nullptr) {
                const double x = ref[p.r].velocity;
                const double y = est[p.e].velocity;
                velocities->vx += x;
                velocities->vy += y;
                velocities->vxx += x * x;
                velocities->vyy += y * y;
                velocities->vxy += x * y;
                velocities->onset_delays.push_back(est[p.e].onset_s - ref[p.r].onset_s);
            }
        }
    }
    if (ref_matched != nullptr) {
        *ref_matched = used_r;
    }
    return count;
}

} // namespace

Score& Score::operator+=(const Score& o) {
    reference += o.reference;
    estimated += o.estimated;
    onset_50 += o.onset_50;
    onset_150 += o.onset_150;
    with_offset += o.with_offset;
    octave += o.octave;
    seconds += o.seconds;
    vx += o.vx;
    vy += o.vy;
    vxx += o.vxx;
    vyy += o.vyy;
    vxy += o.vxy;
    // Delays are kept one by one because quantiles cannot be combined from per-clip results.
    onset_delays.insert(onset_delays.end(), o.onset_delays.begin(), o.onset_delays.end());
    for (std::size_t g = 0; g < GAP_CLASSES; ++g) {
        repeats[g] += o.repeats[g];
        repeats_found[g] += o.repeats_found[g];
    }
    return *this;
}

// Equals the harmonic mean of precision and recall: 8 matches among 10 true and 12 transcribed
// notes give 16 / 22, about 0.73. Two empty lists count as perfect.
double Score::f1(std::size_t matched) const {
    const std::size_t total = reference + estimated;
    return total == 0 ? 1.0 : 2.0 * static_cast<double>(matched) / static_cast<double>(total);
}

double Score::repeat_recall(std::size_t gap) const {
    return repeats[gap] == 0
               ? 0.0
               : static_cast<double>(repeats_found[gap]) / static_cast<double>(repeats[gap]);
}

double Score::octave_rate() const {
    return reference == 0 ? 0.0 : static_cast<double>(octave) / static_cast<double>(reference);
}

// Pearson correlation from the running sums. Equal velocities on either side make the variance
// product zero, which returns 0 instead of dividing by it.
double Score::velocity_correlation() const {
    const auto n = static_cast<double>(onset_150);
    const double cov = n * vxy - vx * vy;
    const double var = (n * vxx - vx * vx) * (n * vyy - vy * vy);
    return n < 3 || var <= 0.0 ? 0.0 : cov / std::sqrt(var);
}

double Score::delay_ms(double q) const {
    if (onset_delays.empty()) {
        return 0.0;
    }
    std::vector<double> sorted = onset_delays;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, without interpolation: with 4 delays, q = 0.5 gives 1.5 + 0.5 = 2, the third
    // smallest.
    const auto k = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return 1000.0 * sorted[std::min(k, sorted.size() - 1)];
}

double Score::notes_per_minute() const {
    return seconds <= 0.0 ? 0.0 : static_cast<double>(estimated) * 60.0 / seconds;
}

Score score_notes(const std::vector<TrueNote>& reference, const std::vector<TrueNote>& estimated,
                  double seconds) {
    Score s;
    s.reference = reference.size();
    s.estimated = estimated.size();
    s.seconds = seconds;
    s.onset_50 = matches(reference, estimated, 0.05, false, nullptr);
    std::vector<bool> found;
    s.onset_150 = matches(reference, estimated, 0.15, false, &found, &s);
    s.with_offset = matches(reference, estimated, 0.05, true, nullptr);
    for (std::size_t r = 0; r < reference.size(); ++r) {
        // Counted before the skip below, so that repeats which were found enter both totals.
        if (const int g = gap_class(reference, r); g >= 0) {
            ++s.repeats[g];
            s.repeats_found[g] += found[r] ? 1 : 0;
        }
        if (found[r]) {
            continue;
        }
        // The transcribed note is not used up here, so it may also be matched elsewhere; the break
        // counts each missed true note once at most.
        for (const TrueNote& e : estimated) {
            const int d = std::abs(e.note - reference[r].note);
            if ((d == 12 || d == 24) &&
                std::fabs(e.onset_s - reference[r].onset_s) <= OCTAVE_ONSET_S) {
                ++s.octave;
                break;
            }
        }
    }
    return s;
}

} // namespace hummerlin::eval
