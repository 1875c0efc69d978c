/*
 * Renders a file once through the engine while recording what it observed at each hop, then
 * rebuilds the event list from revised notes. render_traced() attaches a recorder to the
 * processor, runs render() and gathers the settings the revision needs into a TakeTrace.
 * refine_rendering() turns the events into notes, has them refined against that trace, and
 * events_of_notes() turns them back into events. The trace counts in host samples, the same unit
 * as the event times.
 */
#include "tools/refined_render.hpp"

#include "dsp/note_tracker.hpp"
#include "lib/processor.hpp"
#include "tools/audio_file_reader.hpp"

#include <algorithm>
#include <cmath>

namespace hummerlin::tools {
namespace {

// processor must be set before the first hop arrives, because observe() asks it for the frame
// size.
struct TraceRecorder {
    std::vector<TraceHop> hops;
    std::size_t frame_size = 0;
    lib::Processor* processor = nullptr;

    static void observe(void* context, const lib::HopObservation& hop) {
        auto* self = static_cast<TraceRecorder*>(context);
        self->hops.push_back({hop.level_db, hop.pitch, hop.confidence});
        // Taken once, at the first hop. The tracker counts decimated samples; the shift converts
        // them to host samples, doubling per stage.
        if (self->frame_size == 0) {
            self->frame_size = self->processor->tracker(hop.mode)->frame_size()
                               << self->processor->decimation_stages();
        }
    }
};

lib::MidiOutEvent note_event(lib::MidiEventKind kind, std::uint8_t note, float velocity) {
    lib::MidiOutEvent e;
    e.kind = kind;
    e.note = note;
    e.velocity = velocity;
    return e;
}

lib::MidiOutEvent bend_event(float value) {
    lib::MidiOutEvent e;
    e.kind = lib::MidiEventKind::PitchBend;
    e.value = value;
    return e;
}

} // namespace

std::vector<TimedEvent> events_of_notes(const std::vector<RenderedNote>& notes,
                                        const std::vector<float>& pitch, std::size_t hop_size,
                                        bool bend_on) {
    std::vector<TimedEvent> events;
    // 0.5 is the centred bend. last_bend follows what was last sent, across notes as well.
    float last_bend = 0.5f;
    auto bend_at = [&](std::uint64_t sample, float value) {
        events.push_back({sample, bend_event(value)});
        last_bend = value;
    };
    // Hops past the end of the trace count as unpitched, which 0 stands for.
    auto pitch_at = [&](std::uint64_t hop) { return hop < pitch.size() ? pitch[hop] : 0.0f; };
    for (const RenderedNote& n : notes) {
        if (bend_on) {
            // The first pitch inside the note, so the note starts already bent.
            float p = 0.0f;
            // The search starts at the hop containing the onset: with a hop size of 256, an onset
            // at 1000 starts at hop 3, which begins at 768. It ends at the first non-zero pitch or
            // at the note's end.
            for (std::uint64_t k = n.onset_sample / hop_size;
                 p == 0.0f && k * hop_size < n.offset_sample; ++k) {
                p = pitch_at(k);
            }
            // Sent before the note-on at the same sample, even if the value has not changed; a
            // note without any pitch starts centred.
            bend_at(n.onset_sample, p > 0.0f ? lib::bend_value(p, 0, n.note) : 0.5f);
        }
        events.push_back({n.onset_sample, note_event(lib::MidiEventKind::NoteOn, n.note,
                                                     static_cast<float>(n.velocity) / 127.0f)});
        if (bend_on) {
            // Starts one hop later, as the onset's hop is covered by the bend sent above, and
            // stops before the note-off.
            for (std::uint64_t k = n.onset_sample / hop_size + 1; k * hop_size < n.offset_sample;
                 ++k) {
                const float p = pitch_at(k);
                if (p <= 0.0f) {
                    continue;
                }
                const float u = lib::bend_value(p, 0, n.note);
                // The comparison is with the last value sent, not with the previous hop, so a slow
                // drift is still sent once it adds up to more than the threshold.
                if (std::fabs(u - last_bend) > lib::BEND_EPSILON) {
                    bend_at(k * hop_size, u);
                }
            }
        }
        // A RenderedNote keeps no release velocity, so a middle value is used.
        events.push_back({n.offset_sample, note_event(lib::MidiEventKind::NoteOff, n.note, 0.5f)});
        if (bend_on && last_bend != 0.5f) {
            bend_at(n.offset_sample, 0.5f);
        }
    }
    return events;
}

bool render_traced(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                   const ProgressFn& progress, Rendering& out, TakeTrace& trace,
                   std::string& error) {
    // The revision reads the default method's hops, frame and timing: a take is revised from
    // that method's notes whatever "Fast response" says, which only matters while playing.
    (*processor.params())[lib::ParamIndex::Fast].set_normalized(0.0f);
    TraceRecorder recorder;
    recorder.processor = &processor;
    // The trace grows as the audio comes: a header's claimed length is no measure of it.
    processor.set_hop_observer(&TraceRecorder::observe, &recorder);
    const bool ok = render(reader, processor, block_size, progress, out, error);
    // The recorder is a local, so the observer is removed before either return; otherwise the
    // processor would keep a pointer to a dead object.
    processor.set_hop_observer(nullptr, nullptr);
    // On failure trace is left as it was, while out may already hold part of the rendering.
    if (!ok) {
        return false;
    }

    const lib::ParameterSet& p = *processor.params();
    trace = TakeTrace{};
    trace.sample_rate = out.sample_rate;
    // In host samples: at rates above 50 kHz an analysed sample stands for 2^k of them.
    trace.hop_size = dsp::HOP_SIZE << processor.decimation_stages();
    // A file too short to complete a hop never reports a frame size; four hops stand in for it.
    trace.frame_size = recorder.frame_size != 0 ? recorder.frame_size : trace.hop_size * 4;
    trace.gate_db = p[lib::ParamIndex::Gate].value_f();
    // The engine's own rule for holding a sounding note.
    trace.hold_confidence = dsp::required_confidence(true, p[lib::ParamIndex::Conf].value_f());
    // In semitones: an octave setting of -1 gives -12.
    trace.pitch_shift = 12.0f * static_cast<float>(p[lib::ParamIndex::Octave].value_i());
    trace.total_frames = out.total_frames;
    trace.hops = std::move(recorder.hops);
    return true;
}

Rendering refine_rendering(const Rendering& rendering, const TakeTrace& trace,
                           const lib::ParameterSet& params, const RefineRules& rules,
                           const RefineThresholds& limits) {
    Rendering out;
    out.sample_rate = rendering.sample_rate;
    out.total_frames = rendering.total_frames;
    const auto notes = refine_notes(trace, collect_notes(rendering), rules, limits);
    const bool bend = params[lib::ParamIndex::Bend].value_b();
    // With bend off the pitch is never looked up, so an empty vector will do.
    out.events = events_of_notes(notes, bend ? smoothed_pitch(trace, limits) : std::vector<float>{},
                                 trace.hop_size, bend);
    return out;
}

bool render_refined(AudioFileReader& reader, lib::Processor& processor, std::uint32_t block_size,
                    const ProgressFn& progress, Rendering& out, std::string& error) {
    Rendering rendering;
    TakeTrace trace;
    if (!render_traced(reader, processor, block_size, progress, rendering, trace, error)) {
        return false;
    }
    // Written only after success, so a failed pass leaves the caller's out untouched.
    out = refine_rendering(rendering, trace, *processor.params());
    return true;
}

} // namespace hummerlin::tools
