#pragma once
// MidiOutEvent, how every program builds one, and the output event queue that process()
// appends to.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace hummerlin::lib {

enum class MidiEventKind : std::uint8_t { NoteOn, NoteOff, PitchBend };

/// Where the pitch bend rests: the synth plays the key as it is.
inline constexpr float BEND_CENTRE = 0.5f;
/// The release velocity of every note-off (MIDI 64).
inline constexpr float NOTE_OFF_VELOCITY = 0.5f;

struct MidiOutEvent {
    MidiEventKind kind = MidiEventKind::NoteOn;
    std::uint32_t timing = 0; // sample offset within the block
    std::uint8_t channel = 0;
    std::uint8_t note = 0;
    float velocity = 0.0f;                // 0..1 (notes)
    std::optional<std::int32_t> voice_id; // always absent from the processor
    float value = BEND_CENTRE;            // pitch-bend position 0..1 (PitchBend)
};

/// The events the engine sends, on channel 0, `timing` samples into the block.
inline MidiOutEvent note_on(std::uint32_t timing, std::uint8_t note, float velocity) noexcept {
    MidiOutEvent e;
    e.kind = MidiEventKind::NoteOn;
    e.timing = timing;
    e.note = note;
    e.velocity = velocity;
    return e;
}
inline MidiOutEvent note_off(std::uint32_t timing, std::uint8_t note) noexcept {
    MidiOutEvent e = note_on(timing, note, NOTE_OFF_VELOCITY);
    e.kind = MidiEventKind::NoteOff;
    return e;
}
inline MidiOutEvent pitch_bend(std::uint32_t timing, float value) noexcept {
    MidiOutEvent e;
    e.kind = MidiEventKind::PitchBend;
    e.timing = timing;
    e.value = value;
    return e;
}

/// Where in a block of `frames` samples an event meant for sample `at` goes: its last sample
/// at the latest, 0 when the block has none. Every face hands its host times through this.
constexpr std::uint32_t clamp_to_block(std::uint64_t at, std::uint32_t frames) noexcept {
    return frames == 0 ? 0 : static_cast<std::uint32_t>(at < frames ? at : frames - 1);
}

/// First-in first-out queue of outgoing events. Room is reserved up front by its owner (the
/// host layer); appending to a full queue enlarges it rather than dropping an event. The owner
/// drains it after every block, so in steady state it never allocates.
class EventQueue {
public:
    explicit EventQueue(std::size_t reserved = 0) { events_.reserve(reserved); }

    void push(const MidiOutEvent& e) { events_.push_back(e); }
    /// Room for at least `events` without allocating; never shrinks. Not on the audio thread.
    void reserve(std::size_t events) { events_.reserve(events); }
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
