/*
 * Allocates one input and one output vector per channel up front and keeps their data addresses in
 * pointer arrays, so the vectors must not be resized after construction.
 */
#include "audio_buffers.hpp"

#include <algorithm>
#include <cmath>

namespace hummerlin::tests {

// A capacity of 0 still allocates one sample per channel, so a zero-length block gets valid
// pointers.
AudioBuffers::AudioBuffers(std::uint32_t channels, std::uint32_t capacity)
    : capacity_(capacity), active_(channels),
      in_(channels, std::vector<float>(std::max(capacity, 1u), 0.0f)),
      out_(channels, std::vector<float>(std::max(capacity, 1u), 0.0f)) {
    for (std::uint32_t ch = 0; ch < channels; ++ch) {
        in_ptrs_.push_back(in_[ch].data());
        out_ptrs_.push_back(out_[ch].data());
    }
}

bool AudioBuffers::outputs_finite(std::uint32_t n) const noexcept {
    for (const auto& ch : out_) {
        for (std::uint32_t i = 0; i < n && i < ch.size(); ++i) {
            if (!std::isfinite(ch[i])) {
                return false;
            }
        }
    }
    return true;
}

} // namespace hummerlin::tests
