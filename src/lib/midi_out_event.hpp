#pragma once
// MidiOutEvent and the output event queue that process() appends to.

#include <cstdint>
#include <optional>
#include <vector>

namespace hummerlin::lib {

enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, PitchBend };

struct MidiOutEvent {
    MidiEventKind kind = MidiEventKind::NoteOn;
    std::uint32_t timing = 0; // sample offset within the block
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    float velocity = 0.0f;                // 0..1 (notes)
    std::optional<std::int32_t> voice_id; // always absent from the processor
    float value = 0.5f;                   // pitch-bend position 0..1 (PitchBend)
};

/// First-in first-out queue of outgoing events. Room is reserved up front by its owner (the
/// host layer); appending to a full queue enlarges it rather than dropping an event. The owner
/// drains it after every block, so in steady state it never allocates.
class EventQueue {
public:
    explicit EventQueue(std::size_t reserved = 0) { events_.reserve(reserved); }

    void push(const MidiOutEvent& e) { events_.push_back(e); }
    void clear() noexcept { events_.clear(); }
    bool empty() const noexcept { return events_.empty(); }
    std::size_t size() const noexcept { return events_.size(); }
    std::size_t capacity() const noexcept { return events_.capacity(); }
    const MidiOutEvent& operator[](std::size_t i) const noexcept { return events_[i]; }
    auto begin() const noexcept { return events_.begin(); }
    auto end() const noexcept { return events_.end(); }

private:
    std::vector<MidiOutEvent> events_;
};

} // namespace hummerlin::lib
