#pragma once
// FftTables: twiddle and bit-reversal tables for one power-of-two size N, and the in-place
// radix-2 decimation-in-time transform X[k] = sum x[n] e^(-2 pi i k n / N) (no scaling).
//
// `fft_reference` is the plain textbook loop, the yardstick of the pitch analysis's fast path
// (fft_kernels.hpp), which runs the same floating-point operations per butterfly, in the same
// order, on the same twiddle values (`stage_cos`, `stage_sin`), only in another loop order and
// table layout, so its results are bit-identical.

#include <cstddef>
#include <vector>

namespace hummerlin::dsp {

struct FftTables {
    /// Builds the tables for `n` points (n a power of two, or 1).
    explicit FftTables(std::size_t n);

    /// Plain transcription of the transform; the yardstick for the fast path.
    void fft_reference(double* re, double* im) const noexcept;

    std::size_t size = 0;
    std::vector<double> cos_table;        // N/2: cos(theta_k), theta_k = (k * -2pi) / N
    std::vector<double> sin_table;        // N/2: sin(theta_k)
    std::vector<std::size_t> bit_reverse; // N: index with its lowest log2(N) bits reversed

    // The same cos/sin values regrouped per stage: the stage with half-size h reads entries
    // [h - 1, 2h - 1), i.e. cos_table[k * N / (2h)] for k = 0 .. h-1, contiguously.
    std::vector<double> stage_cos;
    std::vector<double> stage_sin;
};

} // namespace hummerlin::dsp
