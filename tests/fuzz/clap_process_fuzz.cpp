// CLAP process calls fed arbitrary input event lists and block sizes. The input is a script:
// a set-up byte (layout, sample rate), then blocks (short, now and then a long one), each with
// a frame count, a fill value for the audio and a list of events whose header fields (size,
// space, type, time, flags) and bodies come from the input, so lists hold odd sizes, unknown
// spaces and types, unknown parameter ids, transport events at any time and non-finite values.
// Some blocks are params flushes instead. Properties: no error result, every event inside its
// block, finite input gives finite output, every parameter stays inside its range.

#include "abi_harness.hpp"
#include "fuzz_check.hpp"
#include "fuzz_input.hpp"

#include "host/param_table.hpp"
#include "lib/param_values.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

using namespace hummerlin::abi_test;
using hummerlin::tests::AudioBuffers;
namespace clap = hummerlin::host::clap;
namespace host = hummerlin::host;

namespace {

constexpr std::uint32_t MAX_FRAMES = 8192;
constexpr std::array<double, 6> RATES = {44100.0, 48000.0, 8000.0, 96000.0, 384000.0, 22050.0};

void add_event(hummerlin::fuzz::FuzzInput& in, clap::test::InputList& list, std::uint32_t frames) {
    std::array<std::uint8_t, clap::test::EVENT_SLOT_BYTES> raw{};
    const std::uint8_t shape = in.byte();
    clap::clap_event_header h{};
    // Mostly well-formed core events, so that the parameter and transport paths are reached.
    const std::uint16_t types[] = {clap::CLAP_EVENT_PARAM_VALUE, clap::CLAP_EVENT_PARAM_MOD,
                                   clap::CLAP_EVENT_TRANSPORT,   clap::CLAP_EVENT_NOTE_ON,
                                   clap::CLAP_EVENT_MIDI,        clap::CLAP_EVENT_NOTE_EXPRESSION};
    const std::size_t sizes[] = {
        sizeof(clap::clap_event_param_value), sizeof(clap::clap_event_param_mod),
        sizeof(clap::clap_event_transport),   sizeof(clap::clap_event_note),
        sizeof(clap::clap_event_midi),        sizeof(clap::clap_event_note_expression)};
    const std::size_t kind = shape % 6;
    h.type = (shape & 0x40) ? in.take<std::uint16_t>() : types[kind];
    h.space_id = (shape & 0x80) ? in.take<std::uint16_t>() : clap::CLAP_CORE_EVENT_SPACE_ID;
    h.size = (shape & 0x20) ? in.take<std::uint32_t>() : static_cast<std::uint32_t>(sizes[kind]);
    h.time = (shape & 0x10) ? in.take<std::uint32_t>() : in.below(frames + 1);
    h.flags = in.byte();
    std::memcpy(raw.data(), &h, sizeof h);
    // Body: parameter id from our table or raw, then raw bytes (values, NaN and all).
    const std::uint8_t id_pick = in.byte();
    const std::uint32_t id = id_pick < 200
                                 ? host::HOST_PARAMS[id_pick % host::HOST_PARAMS.size()].id
                                 : in.take<std::uint32_t>();
    std::memcpy(raw.data() + sizeof h, &id, sizeof id);
    std::size_t n = in.byte() % 48;
    const std::uint8_t* body = in.bytes(n);
    // From offset 24 on: cookie, note id, port, channel, key and value of parameter events,
    // the timeline fields of a transport.
    if (n > 0) {
        std::memcpy(raw.data() + 24, body, std::min<std::size_t>(n, sizeof(raw) - 24));
    }
    list.add_raw(raw.data(), sizeof raw);
    if (shape == 0xFF) {
        list.set_null(list.size() - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hummerlin::fuzz::FuzzInput in(data, size);
    static AudioBuffers buffers(2, MAX_FRAMES);
    static clap::test::InputList events;
    static clap::test::OutputList out;

    // One active instance per set-up, kept across inputs (activation is the slow part); each
    // input starts it from the default values and a reset.
    const std::uint8_t setup = in.byte() % (2 * RATES.size());
    static std::array<std::unique_ptr<clap::test::Instance>, 2 * RATES.size()> instances;
    if (!instances[setup]) {
        instances[setup] = std::make_unique<clap::test::Instance>(linked_clap_factory());
        const clap::clap_plugin* fresh = instances[setup]->p;
        if (const auto* ports = instances[setup]->ports_config) {
            clap::clap_audio_ports_config info{};
            FUZZ_CHECK(ports->get(fresh, setup & 1, &info) && ports->select(fresh, info.id));
        }
        FUZZ_CHECK(fresh->activate(fresh, RATES[(setup >> 1) % RATES.size()], 1, MAX_FRAMES));
    }
    clap::test::Instance& plugin = *instances[setup];
    const clap::clap_plugin* p = plugin.p;
    buffers.set_channels(1 + (setup & 1));
    events.clear();
    for (std::size_t i = 0; i < host::HOST_PARAMS.size(); ++i) {
        clap::clap_event_param_value e{};
        e.header = {sizeof e, 0, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_VALUE, 0};
        e.param_id = host::HOST_PARAMS[i].id;
        const hummerlin::lib::ParamSpec& spec = hummerlin::lib::PARAM_SPECS[i];
        e.value =
            hummerlin::lib::normalize(spec, spec.default_value) * host::HOST_PARAMS[i].clap_max();
        events.add(e);
        clap::clap_event_param_mod m{};
        m.header = {sizeof m, 0, clap::CLAP_CORE_EVENT_SPACE_ID, clap::CLAP_EVENT_PARAM_MOD, 0};
        m.param_id = e.param_id;
        m.amount = 0.0;
        events.add(m);
    }
    plugin.params->flush(p, events.list(), nullptr);
    FUZZ_CHECK(p->start_processing(p));

    for (int block = 0; block < 32 && !in.empty(); ++block) {
        const std::uint16_t frames_raw = in.take<std::uint16_t>();
        const bool flush = (frames_raw & 0x8000) != 0 && (frames_raw & 0x4000) != 0;
        // Short blocks, so an input stays cheap (each hop of analysis is slow under the
        // sanitizers) and many inputs reach the event paths; one block in sixteen may be of any
        // size up to 8192, so the large-block paths stay covered.
        const bool long_block = (frames_raw & 0x3C00) == 0x3C00;
        const std::uint32_t frames = frames_raw % (long_block ? MAX_FRAMES + 1 : 257);
        float fill = 0.0f;
        const std::uint8_t fill_pick = in.byte();
        if (fill_pick & 1) {
            fill = in.take<float>();
            if (!std::isfinite(fill)) {
                fill = 0.5f;
            }
        }
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                // A square wave of the fill value: loud, and a pitch for the detector.
                buffers.in(ch)[i] = ((i / 64) & 1) ? fill : -fill;
            }
        }
        events.clear();
        for (std::uint32_t e = in.byte() % 24; e > 0; --e) {
            add_event(in, events, frames);
        }
        out.clear();
        if (flush) {
            plugin.params->flush(p, events.list(), (fill_pick & 2) ? nullptr : out.list());
            for (std::size_t i = 0; i < out.size(); ++i) {
                FUZZ_CHECK(out.header(i).time == 0);
            }
        } else {
            const auto status =
                plugin.process(buffers, frames, &events, (fill_pick & 2) ? nullptr : &out);
            FUZZ_CHECK(status != clap::CLAP_PROCESS_ERROR);
            FUZZ_CHECK(buffers.outputs_finite(frames));
            for (std::size_t i = 0; i < out.size(); ++i) {
                FUZZ_CHECK(out.header(i).time < std::max(frames, 1u));
            }
        }
        for (const host::HostParam& hp : host::HOST_PARAMS) {
            double v = -1.0;
            FUZZ_CHECK(plugin.params->get_value(p, hp.id, &v));
            FUZZ_CHECK(v >= 0.0 && v <= hp.clap_max());
        }
        if ((fill_pick & 0x1C) == 0x1C) {
            p->reset(p);
        }
    }
    p->stop_processing(p);
    return 0;
}
