/*
 * Turns a rendering's event list into notes with a start, an end and a MIDI velocity, in one pass
 * that relies on the events being in time order.
 */
#include "tools/note_list.hpp"

#include "lib/param_values.hpp"

#include <algorithm>
#include <optional>

namespace hummerlin::tools {
namespace {

std::uint8_t velocity_byte(float velocity, std::int32_t lowest) noexcept {
    const std::int32_t v = lib::round_to_i32(static_cast<double>(velocity) * 127.0);
    return static_cast<std::uint8_t>(std::clamp(v, lowest, 127));
}

} // namespace

std::uint8_t note_on_velocity(float velocity) noexcept {
    // At least 1, because MIDI reads a note-on with velocity 0 as a note-off.
    return velocity_byte(velocity, 1);
}

std::uint8_t note_off_velocity(float velocity) noexcept {
    return velocity_byte(velocity, 0);
}

std::vector<RenderedNote> collect_notes(const Rendering& rendering) {
    std::vector<RenderedNote> notes;
    std::optional<RenderedNote> open;
    auto close = [&](std::uint64_t at) {
        open->offset_sample = at;
        notes.push_back(*open);
        open.reset();
    };
    for (const auto& [sample, e] : rendering.events) {
        if (e.kind == lib::MidiEventKind::NoteOn) {
            // With note 60 on at 100, 62 on at 300, 60 off at 320 and 62 off at 500, the notes are
            // 60 from 100 to 300 and 62 from 300 to 500; the late note-off for 60 matches nothing.
            if (open) {
                close(sample);
            }
            open = RenderedNote{sample, sample, e.note, note_on_velocity(e.velocity)};
        } else if (e.kind == lib::MidiEventKind::NoteOff && open && open->note == e.note) {
            close(sample);
        }
    }
    if (open) {
        close(rendering.total_frames);
    }
    return notes;
}

} // namespace hummerlin::tools
