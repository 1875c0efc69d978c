#pragma once
// A block's audio as a host owns it: channel buffers of a fixed capacity, so a processing call
// made over them allocates nothing on the host's side.

#include <cstdint>
#include <vector>

namespace hummerlin::tests {

/// Channel buffers of a fixed capacity, with the pointer arrays both faces want.
class AudioBuffers {
public:
    AudioBuffers(std::uint32_t channels, std::uint32_t capacity);
    /// Channels handed to the plug-in: all of them unless limited by set_channels.
    std::uint32_t channels() const noexcept { return active_; }
    void set_channels(std::uint32_t n) noexcept {
        active_ = n < in_.size() ? n : static_cast<std::uint32_t>(in_.size());
    }
    std::uint32_t capacity() const noexcept { return capacity_; }
    float* in(std::uint32_t ch) noexcept { return in_[ch].data(); }
    float* out(std::uint32_t ch) noexcept { return out_[ch].data(); }
    float** in_ptrs() noexcept { return in_ptrs_.data(); }
    float** out_ptrs() noexcept { return out_ptrs_.data(); }
    /// Output samples [0, n) of every channel are finite.
    bool outputs_finite(std::uint32_t n) const noexcept;

private:
    std::uint32_t capacity_;
    std::uint32_t active_;
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> out_;
    std::vector<float*> in_ptrs_;
    std::vector<float*> out_ptrs_;
};

} // namespace hummerlin::tests
