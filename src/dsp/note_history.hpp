#pragma once
// NoteHistory: the last few entries of a run of hops, oldest first, in fixed storage so the
// audio thread never allocates. Appending past the window drops the oldest entries, shifting
// the rest down.

#include <array>
#include <cstddef>

namespace hummerlin::dsp {

template <typename T> class NoteHistory {
public:
    static constexpr std::size_t CAPACITY = 16;

    /// Appends `value`, then drops the oldest entries until at most `window` (1..16) remain.
    /// When full, the oldest entry makes room first; with window <= 16 that is the entry the
    /// trim would drop anyway, so the result is the same as appending then trimming.
    void push(const T& value, std::size_t window) noexcept {
        if (count_ == CAPACITY) {
            drop_oldest(1);
        }
        items_[count_++] = value;
        if (count_ > window) {
            drop_oldest(count_ - window);
        }
    }
    void clear() noexcept { count_ = 0; }
    std::size_t size() const noexcept { return count_; }
    std::size_t capacity() const noexcept { return CAPACITY; }
    const T& operator[](std::size_t i) const noexcept { return items_[i]; }

private:
    void drop_oldest(std::size_t k) noexcept {
        for (std::size_t i = k; i < count_; ++i) {
            items_[i - k] = items_[i];
        }
        count_ -= k;
    }

    std::array<T, CAPACITY> items_{};
    std::size_t count_ = 0;
};

} // namespace hummerlin::dsp
