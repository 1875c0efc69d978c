/*
 * Turns one MIDI output event into the matching VST3 event: the shared header fields are filled
 * first, then the payload that fits its kind.
 */
#include "host/vst3/event_translation.hpp"

#include "lib/midi_bytes.hpp"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

Event to_vst3_event(const lib::MidiOutEvent& e, std::int32_t num_samples) noexcept {
    Event out{};
    out.busIndex = 0;
    // A block size of zero or less becomes 0 before the cast, since -1 as unsigned would read as
    // 4294967295 samples.
    out.sampleOffset = static_cast<int32>(lib::clamp_to_block(
        e.timing, num_samples <= 0 ? 0 : static_cast<std::uint32_t>(num_samples)));
    out.ppqPosition = 0;
    out.flags = 0;
    // Note-on and note-off use the same fallback, so their ids match: channel 2, note 60 gives 572
    // for both.
    const int32 note_id = e.voice_id ? *e.voice_id : e.channel * 256 + e.note;
    switch (e.kind) {
    case lib::MidiEventKind::NoteOn:
        out.type = Event::kNoteOnEvent;
        out.noteOn = {e.channel, e.note, 0.0f, e.velocity, 0, note_id};
        break;
    case lib::MidiEventKind::NoteOff:
        out.type = Event::kNoteOffEvent;
        out.noteOff = {e.channel, e.note, e.velocity, note_id, 0.0f};
        break;
    case lib::MidiEventKind::PitchBend: {
        // The low seven bits go first: 8192 splits into 0 and 64.
        const std::uint32_t b = lib::pitch_bend_number(e.value);
        out.type = Event::kLegacyMIDICCOutEvent;
        out.midiCCOut = {static_cast<uint8>(kPitchBend), static_cast<int8>(e.channel),
                         static_cast<int8>(b & 0x7F), static_cast<int8>((b >> 7) & 0x7F)};
        break;
    }
    }
    return out;
}

} // namespace hummerlin::host::vst3
