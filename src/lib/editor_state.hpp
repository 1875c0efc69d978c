#pragma once
// The editor window's persisted size and its open flag, shared by the host layer and the editor.

#include "dsp/rounding.hpp"

#include <atomic>
#include <cstdint>

namespace hummerlin::lib {

struct EditorSize {
    std::uint32_t width = 460;
    std::uint32_t height = 660;
    friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

/// Physical pixels of `logical` logical pixels at `scale` physical pixels per logical one: the
/// product in single precision, rounded half away from zero, saturated to i32. What the
/// window is opened at and what both faces tell the host.
inline std::int32_t physical_length(std::uint32_t logical, float scale) noexcept {
    return dsp::round_to_i32(static_cast<float>(logical) * scale);
}

/// The sizes a window of the editor may have, in logical pixels, each side. A saved size outside
/// them (a damaged or hostile project: 0 x 0 cannot be embedded, 65535 x 65535 crashes GL drivers)
/// is replaced by the default.
inline constexpr std::uint32_t MIN_EDITOR_SIDE = 200;
inline constexpr std::uint32_t MAX_EDITOR_SIDE = 4096;

constexpr bool is_usable_editor_size(EditorSize s) noexcept {
    return s.width >= MIN_EDITOR_SIDE && s.width <= MAX_EDITOR_SIDE &&
           s.height >= MIN_EDITOR_SIDE && s.height <= MAX_EDITOR_SIDE;
}

class EditorState {
public:
    static constexpr EditorSize DEFAULT_SIZE{460, 660};

    // Written by a state load (main thread), read by the editor and the state save.
    // One 64-bit cell, so a reader never sees the width of one size with the height of another.
    EditorSize size() const noexcept {
        const std::uint64_t v = size_.load(std::memory_order_relaxed);
        return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)};
    }
    void set_size(EditorSize s) noexcept {
        size_.store((static_cast<std::uint64_t>(s.width) << 32) | s.height,
                    std::memory_order_relaxed);
    }

    // True while the editor window exists; written and read on the GUI thread.
    bool is_open() const noexcept { return open_.load(std::memory_order_relaxed); }
    void set_open(bool open) noexcept { open_.store(open, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> size_{(static_cast<std::uint64_t>(DEFAULT_SIZE.width) << 32) |
                                     DEFAULT_SIZE.height};
    std::atomic<bool> open_{false};
};

} // namespace hummerlin::lib
