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

// One butterfly stage of half-size `half` over all blocks. Every butterfly computes
//   tr = c*re[b] - w*im[b]; ti = c*im[b] + w*re[b]; re[b] = re[a]-tr; im[b] = im[a]-ti;
//   re[a] = re[a]+tr; im[a] = im[a]+ti
// exactly as the reference does; butterflies within a stage are independent, so walking the
// twiddles contiguously (and letting the compiler vectorise over k) changes no result.
void stage(double* __restrict re, double* __restrict im, std::size_t n, std::size_t half,
           const double* __restrict cw, const double* __restrict sw) noexcept {
    for (std::size_t s = 0; s < n; s += 2 * half) {
        double* __restrict ra = re + s;
        double* __restrict ia = im + s;
        double* __restrict rb = re + s + half;
        double* __restrict ib = im + s + half;
        for (std::size_t k = 0; k < half; ++k) {
            const double c = cw[k];
            const double w = sw[k];
            const double tr = c * rb[k] - w * ib[k];
            const double ti = c * ib[k] + w * rb[k];
            rb[k] = ra[k] - tr;
            ib[k] = ia[k] - ti;
            ra[k] = ra[k] + tr;
            ia[k] = ia[k] + ti;
        }
    }
}

// Stages of size 2 and 4 together, four points at a time, with the same per-butterfly
// operations and twiddles as two separate passes (c0/w0 = entry 0, c1/w1 = entry N/4).
void first_two_stages(double* __restrict re, double* __restrict im, std::size_t n, double c0,
                      double w0, double c1, double w1) noexcept {
    for (std::size_t s = 0; s < n; s += 4) {
        double r0 = re[s], r1 = re[s + 1], r2 = re[s + 2], r3 = re[s + 3];
        double i0 = im[s], i1 = im[s + 1], i2 = im[s + 2], i3 = im[s + 3];
        // size 2: (0,1) and (2,3) with twiddle 0
        double tr = c0 * r1 - w0 * i1;
        double ti = c0 * i1 + w0 * r1;
        r1 = r0 - tr;
        i1 = i0 - ti;
        r0 = r0 + tr;
        i0 = i0 + ti;
        tr = c0 * r3 - w0 * i3;
        ti = c0 * i3 + w0 * r3;
        r3 = r2 - tr;
        i3 = i2 - ti;
        r2 = r2 + tr;
        i2 = i2 + ti;
        // size 4: (0,2) with twiddle 0, (1,3) with twiddle N/4
        tr = c0 * r2 - w0 * i2;
        ti = c0 * i2 + w0 * r2;
        re[s + 2] = r0 - tr;
        im[s + 2] = i0 - ti;
        re[s] = r0 + tr;
        im[s] = i0 + ti;
        tr = c1 * r3 - w1 * i3;
        ti = c1 * i3 + w1 * r3;
        re[s + 3] = r1 - tr;
        im[s + 3] = i1 - ti;
        re[s + 1] = r1 + tr;
        im[s + 1] = i1 + ti;
    }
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
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        }
        bit_reverse[i] = r;
    }
    if (n >= 2) {
        stage_cos.resize(n - 1);
        stage_sin.resize(n - 1);
        for (std::size_t half = 1; half < n; half *= 2) {
            const std::size_t step = n / (2 * half);
            for (std::size_t k = 0; k < half; ++k) {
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
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] = re[a] + tr;
                im[a] = im[a] + ti;
            }
        }
    }
}

void FftTables::butterflies(double* re, double* im, std::size_t last_size) const noexcept {
    const std::size_t n = size;
    if (n < 2 || last_size < 2) {
        return;
    }
    std::size_t half = 1;
    if (n >= 4 && last_size >= 4) {
        first_two_stages(re, im, n, cos_table[0], sin_table[0], cos_table[n / 4], sin_table[n / 4]);
        half = 4;
    }
    for (; 2 * half <= last_size && 2 * half <= n; half *= 2) {
        stage(re, im, n, half, stage_cos.data() + half - 1, stage_sin.data() + half - 1);
    }
}

void FftTables::fft(double* re, double* im) const noexcept {
    const std::size_t n = size;
    if (n < 2) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = bit_reverse[i];
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    butterflies(re, im, n);
}

} // namespace hummerlin::dsp
