#pragma once
// The two offered audio layouts, and the instance's current one in a cell that the main thread
// replaces and the audio thread reads whole, once per block.

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace hummerlin::host {

struct AudioLayout {
    std::string_view name;  // "Mono" / "Stereo"
    std::uint32_t channels; // main input = main output channel count
    std::string_view clap_port_type;
    std::uint64_t vst3_speakers; // speaker arrangement of the main buses
};

inline constexpr std::array<AudioLayout, 2> AUDIO_LAYOUTS = {{
    {"Mono", 1, "mono", 0x80000},
    {"Stereo", 2, "stereo", 0x3},
}};

class CurrentLayout {
public:
    std::uint32_t index() const noexcept { return index_.load(std::memory_order_acquire); }
    const AudioLayout& get() const noexcept { return AUDIO_LAYOUTS[index()]; }
    bool select(std::uint32_t index) noexcept {
        if (index >= AUDIO_LAYOUTS.size()) {
            return false;
        }
        index_.store(index, std::memory_order_release);
        return true;
    }

private:
    std::atomic<std::uint32_t> index_{0};
};

} // namespace hummerlin::host
