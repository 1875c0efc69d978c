// The note state machine driven directly, a few input bytes per hop: level, pitch and
// confidence (near the last pitch, a leap, an octave away, silence, or raw bits that may not be
// numbers) and, now and then, new settings inside the processor's ranges or a reset. Without
// the frame analysis in the way, every decision of the tracker is a few bytes away.
// Properties: at most two records per hop, a note-off only while a note sounds and first when
// there are two, note-ons inside the key and velocity ranges, and the tracker's state agreeing
// with what it reported.

#include "fuzz_check.hpp"
#include "fuzz_input.hpp"

#include "dsp/note_tracker.hpp"

#include <cmath>
#include <cstring>

using hummerlin::dsp::NoteSettings;
using hummerlin::dsp::NoteTracker;
using hummerlin::dsp::PitchEstimate;
using hummerlin::dsp::TrackerNote;
using hummerlin::dsp::TrackerNotes;

namespace {

float raw_float(hummerlin::fuzz::FuzzInput& in) {
    return in.take<float>();
}

float next_pitch(hummerlin::fuzz::FuzzInput& in, float last) {
    const std::uint8_t how = in.byte();
    switch (how & 7) {
    case 0:
    case 1:
    case 2: // wander around the last pitch, by up to +-2 semitones
        return last + static_cast<float>(static_cast<std::int8_t>(in.byte())) / 64.0f;
    case 3: // a leap
        return 24.0f + static_cast<float>(in.below(9600)) / 100.0f;
    case 4: // an octave off
        return last + ((how & 8) ? 12.0f : -12.0f);
    case 5:
        return 0.0f; // no pitch
    case 6:
        return last;
    default:
        return raw_float(in);
    }
}

float next_level(hummerlin::fuzz::FuzzInput& in, float gate) {
    const std::uint8_t how = in.byte();
    switch (how & 3) {
    case 0:
        return -120.0f;
    case 1:
        return gate + static_cast<float>(static_cast<std::int8_t>(how)) / 16.0f;
    case 2:
        return -60.0f + static_cast<float>(in.below(60));
    default:
        return (how & 4) ? raw_float(in) : -20.0f;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hummerlin::fuzz::FuzzInput in(data, size);
    NoteTracker tracker;
    NoteSettings settings;
    TrackerNotes out;
    std::int32_t sounding = -1;
    float pitch = 60.0f;

    for (int hop = 0; hop < 4096 && !in.empty(); ++hop) {
        const std::uint8_t op = in.byte();
        if (op == 0xFF) {
            tracker.reset();
            sounding = -1;
            continue;
        }
        if ((op & 0xC0) == 0xC0) { // new settings, as the processor bounds them
            settings.gate_db = -70.0f + static_cast<float>(in.below(61));
            settings.split_cents = 30.0f + 5.0f * static_cast<float>(in.below(45));
            settings.min_confidence = 0.3f + 0.01f * static_cast<float>(in.below(66));
            settings.settle_hops = 2 + in.below(11);
            settings.release_hops = 2 + in.below(19);
        }
        pitch = next_pitch(in, std::isfinite(pitch) ? pitch : 60.0f);
        const float level = next_level(in, settings.gate_db);
        const float confidence =
            (op & 0x20) ? raw_float(in) : static_cast<float>(in.byte()) / 255.0f;

        out.clear();
        tracker.step(level, PitchEstimate{pitch, confidence}, settings, out);

        FUZZ_CHECK(out.size() <= 2);
        if (out.size() == 2) {
            FUZZ_CHECK(out[0].is_note_off() && !out[1].is_note_off());
        }
        for (const TrackerNote& r : out) {
            if (r.is_note_off()) {
                FUZZ_CHECK(sounding >= 0);
                FUZZ_CHECK(r.note == 0 && r.velocity == 0);
                sounding = -1;
            } else {
                FUZZ_CHECK(sounding < 0);
                FUZZ_CHECK(r.note <= 127);
                FUZZ_CHECK(r.velocity >= 30 && r.velocity <= 122);
                sounding = r.note;
            }
        }
        FUZZ_CHECK(tracker.current_note() == sounding);
        if (sounding < 0) {
            FUZZ_CHECK(tracker.unvoiced_hops() == 0 && tracker.candidates_size() == 0);
        } else {
            FUZZ_CHECK(tracker.unvoiced_hops() < settings.release_hops);
            FUZZ_CHECK(tracker.onset_history_size() == 0);
        }
        FUZZ_CHECK(tracker.onset_history_size() <= 16 && tracker.candidates_size() <= 16);
    }
    return 0;
}
