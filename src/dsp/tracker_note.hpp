#pragma once
// The note decisions a tracker appends per hop, and the fixed-size list that holds them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace hummerlin::dsp {

/// One note decision. A note-off (flags bit 0) ends whatever note the tracker started last.
struct TrackerNote {
    static constexpr std::uint8_t NOTE_OFF = 0x01;

    std::uint8_t flags = 0;    // bit 0 set: note-off
    std::uint8_t note = 0;     // 0..127 before the octave shift; 0 in a note-off
    std::uint8_t velocity = 0; // 30..122 in a note-on; 0 in a note-off

    bool is_note_off() const { return (flags & NOTE_OFF) != 0; }
    static constexpr TrackerNote off() { return TrackerNote{NOTE_OFF, 0, 0}; }
};
static_assert(sizeof(TrackerNote) == 3);

/// A list of TrackerNote with room for 8 records and no allocation. A tracker appends at most
/// two per hop; appending to a full list drops the record rather than allocating.
class TrackerNotes {
public:
    static constexpr std::size_t CAPACITY = 8;

    void push_back(TrackerNote n) noexcept {
        if (count_ < CAPACITY) {
            items_[count_++] = n;
        }
    }
    void clear() noexcept { count_ = 0; }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const TrackerNote& operator[](std::size_t i) const noexcept { return items_[i]; }
    const TrackerNote* begin() const noexcept { return items_.data(); }
    const TrackerNote* end() const noexcept { return items_.data() + count_; }

private:
    std::array<TrackerNote, CAPACITY> items_{};
    std::size_t count_ = 0;
};

} // namespace hummerlin::dsp
