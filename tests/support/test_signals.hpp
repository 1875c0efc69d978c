#pragma once
// Signals the tests feed the plug-in, whatever layer they drive.

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace hummerlin::tests {

inline std::vector<float> sine(std::size_t n, double freq, double rate, float amp = 0.5f) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = amp * static_cast<float>(
                         std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / rate));
    }
    return v;
}

} // namespace hummerlin::tests
