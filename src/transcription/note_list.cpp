/*
 * Pairs note-on and note-off events into notes in one pass, holding at most one open note and
 * storing it only once its end is known.
 */
#include "transcription/note_list.hpp"

#include "lib/midi_bytes.hpp"

#include <optional>

namespace hummerlin::transcription {

std::vector<RenderedNote> collect_notes(const std::vector<TimedEvent>& events,
                                        std::uint64_t total_frames) {
    std::vector<RenderedNote> notes;
    std::optional<RenderedNote> open;
    auto close = [&](std::uint64_t at) {
        open->offset_sample = at;
        notes.push_back(*open);
        open.reset();
    };
    for (const auto& [sample, e] : events) {
        if (e.kind == lib::MidiEventKind::NoteOn) {
            if (open) {
                // Two note-ons at the same sample leave the first note in the list with zero
                // length.
                close(sample);
            }
            open = RenderedNote{sample, sample, e.note, lib::note_on_velocity(e.velocity)};
        } else if (e.kind == lib::MidiEventKind::NoteOff && open && open->note == e.note) {
            // A note-off for another pitch is ignored: after 60 on, 62 on, a late 60 off leaves 62
            // open.
            close(sample);
        }
    }
    if (open) {
        close(total_frames);
    }
    return notes;
}

} // namespace hummerlin::transcription
