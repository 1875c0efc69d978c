/*
 * Computes twiddle factors and bit-reversed indices for one transform size up front, so the
 * transform itself only looks them up. The constructor fills the full tables first, because the
 * per-stage ones are picked from them. The transform permutes its input in place, then runs
 * butterfly stages from size 2 up to the full size.
 */
#include "dsp/fft_tables.hpp"

#include <cmath>
#include <utility>

namespace hummerlin::dsp {

namespace {

std::size_t bits_for(std::size_t n) {
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < n) {
        ++bits;
    }
    return bits;
}

} // namespace

FftTables::FftTables(std::size_t n) : size(n), cos_table(n / 2), sin_table(n / 2), bit_reverse(n) {
    const double dn = static_cast<double>(n);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double theta = (static_cast<double>(k) * -6.283185307179586) / dn;
        cos_table[k] = std::cos(theta);
        sin_table[k] = std::sin(theta);
    }
    const std::size_t bits = bits_for(n);
    for (std::size_t i = 0; i < bit_reverse.size(); ++i) {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b) {
            // With 3 bits, index 1 (001) becomes 4 (100).
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        }
        bit_reverse[i] = r;
    }
    if (n >= 2) {
        // Stage halves 1, 2, 4 .. n/2 sum to n - 1.
        stage_cos.resize(n - 1);
        stage_sin.resize(n - 1);
        for (std::size_t half = 1; half < n; half *= 2) {
            const std::size_t step = n / (2 * half);
            for (std::size_t k = 0; k < half; ++k) {
                // Copied rather than recomputed, so both layouts hold identical bits. For n = 8
                // and half 2, entries 1 and 2 take cos_table[0] and cos_table[2].
                stage_cos[half - 1 + k] = cos_table[k * step];
                stage_sin[half - 1 + k] = sin_table[k * step];
            }
        }
    }
}

void FftTables::fft_reference(double* re, double* im) const noexcept {
    const std::size_t n = size;
    if (n < 2) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = bit_reverse[i];
        // Reversal is its own inverse, so without this test the second visit would undo the swap.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (std::size_t size2 = 2; size2 <= n; size2 *= 2) {
        const std::size_t half = size2 / 2;
        const std::size_t step = n / size2;
        for (std::size_t s = 0; s < n; s += size2) {
            for (std::size_t k = 0; k < half; ++k) {
                const double c = cos_table[k * step];
                const double w = sin_table[k * step];
                const std::size_t a = s + k;
                const std::size_t b = s + k + half;
                const double tr = c * re[b] - w * im[b];
                const double ti = c * im[b] + w * re[b];
                // Point b is written first because both results need the old a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

} // namespace hummerlin::dsp
