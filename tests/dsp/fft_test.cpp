// The transform against known answers: the reference the pitch analysis's fast path is held to
// bit for bit (tests/dsp/fast_path_identity_test.cpp).

#include "dsp/fft_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace hummerlin::dsp {
namespace {

// Each expected value is the index with its log2(N) bits reversed. For N = 8, 3 is 011 and becomes
// 110, or 6; for N = 2048 the same index has eleven bits and becomes 1024 + 512 = 1536.
TEST(FftTables, BitReverseEntries) {
    struct Case {
        std::size_t n, index, expected;
    };
    const Case cases[] = {
        {1, 0, 0},      {2, 1, 1},       {8, 1, 4},          {8, 3, 6},
        {2048, 0, 0},   {2048, 1, 1024}, {2048, 3, 1536},    {2048, 2047, 2047},
        {2048, 2, 512}, {4096, 1, 2048}, {4096, 4095, 4095}, {4096, 6, 1536},
    };
    for (const Case& c : cases) {
        const FftTables t(c.n);
        // Checked with ASSERT because the next line indexes the table.
        ASSERT_EQ(t.bit_reverse.size(), c.n);
        EXPECT_EQ(t.bit_reverse[c.index], c.expected) << "N=" << c.n << " i=" << c.index;
    }
}

// The tables hold N / 2 entries, entry k being the cosine or sine of -2 pi k / N.
TEST(FftTables, TwiddlesAreCosAndSinOfNegativeAngles) {
    const FftTables t(2048);
    ASSERT_EQ(t.cos_table.size(), 1024u);
    ASSERT_EQ(t.sin_table.size(), 1024u);
    EXPECT_EQ(t.cos_table[0], 1.0);
    EXPECT_EQ(t.sin_table[0], 0.0);
    // Pi has no exact double, so this cosine comes out as a tiny nonzero number, while the sine at
    // the same angle rounds to exactly -1.
    EXPECT_NEAR(t.cos_table[512], 0.0, 1e-15); // theta = -pi/2
    EXPECT_EQ(t.sin_table[512], -1.0);
    // Dividing by 2048 is exact in binary, so only the product rounds, and the table can be
    // compared for equality.
    const double theta = (100.0 * -6.283185307179586) / 2048.0;
    EXPECT_EQ(t.cos_table[100], std::cos(theta));
    EXPECT_EQ(t.sin_table[100], std::sin(theta));
}

using Transform = void (FftTables::*)(double*, double*) const noexcept;

// One transform under test. The name becomes part of the test name, so it must be unique and made
// of characters GoogleTest accepts there.
struct Impl {
    const char* name;
    Transform transform;
    // GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const Impl& impl, std::ostream* os) { *os << impl.name; }
};

class FftIdentities : public ::testing::TestWithParam<Impl> {
protected:
    // Works in place: the input is overwritten by the spectrum, and both vectors must have the
    // length `t` was built for.
    void run(const FftTables& t, std::vector<double>& re, std::vector<double>& im) const {
        (t.*GetParam().transform)(re.data(), im.data());
    }
};

// Exact equality holds because every product with a twiddle has a zero factor, which leaves
// nothing to round.
TEST_P(FftIdentities, ImpulseGivesFlatSpectrum) {
    for (std::size_t n : {2u, 8u, 2048u, 4096u}) {
        const FftTables t(n);
        std::vector<double> re(n, 0.0), im(n, 0.0);
        re[0] = 1.0;
        run(t, re, im);
        for (std::size_t k = 0; k < n; ++k) {
            ASSERT_EQ(re[k], 1.0) << "N=" << n << " k=" << k;
            ASSERT_EQ(im[k], 0.0) << "N=" << n << " k=" << k;
        }
    }
}

// Outside bin 0 the terms cancel only up to rounding, hence the tolerance.
TEST_P(FftIdentities, ConstantGivesNAtBinZero) {
    for (std::size_t n : {2u, 8u, 2048u, 4096u}) {
        const FftTables t(n);
        std::vector<double> re(n, 1.0), im(n, 0.0);
        run(t, re, im);
        EXPECT_NEAR(re[0], static_cast<double>(n), 1e-9);
        EXPECT_NEAR(im[0], 0.0, 1e-9);
        for (std::size_t k = 1; k < n; ++k) {
            ASSERT_NEAR(re[k], 0.0, 1e-9) << "N=" << n << " k=" << k;
            ASSERT_NEAR(im[k], 0.0, 1e-9) << "N=" << n << " k=" << k;
        }
    }
}

// The opposite sign convention would put the peak in bin N - 1, bin 7 for N = 8. Length 2 is
// absent because there bins 1 and N - 1 are the same.
TEST_P(FftIdentities, PositiveRotationLandsInBinOne) {
    // x[n] = e^{+2 pi i n / N}: with the negative exponent all energy is in bin 1.
    for (std::size_t n : {8u, 2048u, 4096u}) {
        const FftTables t(n);
        std::vector<double> re(n), im(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(n);
            re[i] = std::cos(a);
            im[i] = std::sin(a);
        }
        run(t, re, im);
        for (std::size_t k = 0; k < n; ++k) {
            const double expected = k == 1 ? static_cast<double>(n) : 0.0;
            ASSERT_NEAR(re[k], expected, 1e-8) << "N=" << n << " k=" << k;
            ASSERT_NEAR(im[k], 0.0, 1e-8) << "N=" << n << " k=" << k;
        }
    }
}

// With a single sample the sum has one term with factor 1, so input and output are equal.
TEST_P(FftIdentities, LengthOneIsLeftUnchanged) {
    const FftTables t(1);
    EXPECT_EQ(t.bit_reverse.size(), 1u);
    EXPECT_EQ(t.bit_reverse[0], 0u);
    std::vector<double> re{0.75}, im{-2.5};
    run(t, re, im);
    EXPECT_EQ(re[0], 0.75);
    EXPECT_EQ(im[0], -2.5);
}

TEST_P(FftIdentities, MatchesDirectSum) {
    const std::size_t n = 64;
    const FftTables t(n);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = dist(rng);
        im[i] = dist(rng);
    }
    // The transform overwrites its input, so the direct sum needs these copies.
    const std::vector<double> x_re = re, x_im = im;
    run(t, re, im);
    for (std::size_t k = 0; k < n; ++k) {
        double sr = 0.0, si = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            // Reducing k * j modulo n keeps the angle within one turn, where it loses less
            // precision: 63 * 63 = 3969 becomes 1. The 64.0 must stay equal to n.
            const double a = -6.283185307179586 * static_cast<double>(k * j % n) / 64.0;
            sr += x_re[j] * std::cos(a) - x_im[j] * std::sin(a);
            si += x_re[j] * std::sin(a) + x_im[j] * std::cos(a);
        }
        ASSERT_NEAR(re[k], sr, 1e-12) << k;
        ASSERT_NEAR(im[k], si, 1e-12) << k;
    }
}

// A further implementation joins by adding an Impl to this list, and each TEST_P above then runs
// on it as well.
INSTANTIATE_TEST_SUITE_P(Implementations, FftIdentities,
                         ::testing::Values(Impl{"reference", &FftTables::fft_reference}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

} // namespace
} // namespace hummerlin::dsp
