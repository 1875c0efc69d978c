// The processing call and the params flush. A block is cut into parts at core transport events
// that lie inside it, so each part sees the transport that holds for it; parameter events take
// effect at the start of the part in which they are read, and events for the note input port
// go on to the note output with the part's own events (MIDI thru).

#include "host/clap/clap_events.hpp"
#include "host/clap/clap_instance.hpp"

namespace hummerlin::host::clap {
namespace {

clap_process_status to_clap_status(const lib::ProcessResult& r) noexcept {
    switch (r.status) {
    case lib::ProcessStatus::Normal:
        return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
    case lib::ProcessStatus::Tail:
    case lib::ProcessStatus::KeepAlive:
        return CLAP_PROCESS_CONTINUE;
    case lib::ProcessStatus::Error:
        break;
    }
    return CLAP_PROCESS_ERROR;
}

/// The main ports only; missing ports or 64-bit-only buffers leave the side empty.
HostBuffers main_buffers(const clap_process& p) noexcept {
    HostBuffers b;
    if (p.audio_inputs != nullptr && p.audio_inputs_count > 0 &&
        p.audio_inputs[0].data32 != nullptr) {
        b.inputs = p.audio_inputs[0].data32;
        b.num_inputs = p.audio_inputs[0].channel_count;
    }
    if (p.audio_outputs != nullptr && p.audio_outputs_count > 0 &&
        p.audio_outputs[0].data32 != nullptr) {
        b.outputs = p.audio_outputs[0].data32;
        b.num_outputs = p.audio_outputs[0].channel_count;
    }
    return b;
}

} // namespace

clap_process_status ClapInstance::process(const clap_process& p) noexcept {
    if (!core_.is_active()) {
        return CLAP_PROCESS_ERROR;
    }
    ScopedFlushDenormals ftz;
    const std::uint32_t frames = p.frames_count;
    const HostBuffers buffers = main_buffers(p);
    const InputEvents in(p.in_events);
    Transport transport = p.transport != nullptr ? to_transport(*p.transport) : Transport{};

    // 0. Notes passed through before a reset or an activation end first.
    if (end_thru_pending_) {
        end_thru_pending_ = false;
        end_thru_notes(*this, p.out_events);
    }

    std::uint32_t cursor = 0;
    std::uint32_t start = 0;
    lib::ProcessResult last{};
    do {
        // 1. Apply events up to the next transport change inside the block; that one ends the
        //    part and is applied at the start of the next.
        std::uint32_t end = frames;
        for (; cursor < in.size(); ++cursor) {
            const clap_event_header* e = in.get(cursor);
            if (is_core_transport(e) && e->time > start && e->time < frames) {
                end = e->time;
                break;
            }
            apply_input_event(*this, e, transport);
            thru_.admit(e);
        }
        // 2. Run the processor over [start, end).
        core_.set_transport(transport);
        last = core_.process_part(buffers, start, end - start);
        if (last.status == lib::ProcessStatus::Error) {
            core_.events().clear();
            thru_.clear();
            core_.set_last_status(last);
            return CLAP_PROCESS_ERROR;
        }
        // 3. Hand the part's events to the host, timed from the part's start.
        deliver_output(*this, p.out_events, start, frames);
        start = end;
    } while (start < frames);
    core_.set_last_status(last);
    notify_tail_change();
    // A note passed through keeps the plug-in awake until its note-off has gone out.
    const clap_process_status status = to_clap_status(last);
    return status == CLAP_PROCESS_CONTINUE_IF_NOT_QUIET && key_owners_.thru_sounding() > 0
               ? CLAP_PROCESS_CONTINUE
               : status;
}

void ClapInstance::notify_tail_change() noexcept {
    // A release changed by automation lengthens or shortens the tail; hosts that cache it
    // are told, so a sleeping host never cuts a note-off short.
    const std::uint32_t tail = core_.tail_samples();
    if (tail == reported_tail_) {
        return;
    }
    reported_tail_ = tail;
    if (host_ext_.tail != nullptr && host_ext_.tail->changed != nullptr) {
        host_ext_.tail->changed(host_);
    }
}

void ClapInstance::flush(const clap_input_events* in_events,
                         const clap_output_events* out) noexcept {
    const InputEvents in(in_events);
    Transport transport;
    bool transport_changed = false;
    for (std::uint32_t i = 0; i < in.size(); ++i) {
        const clap_event_header* e = in.get(i);
        transport_changed = transport_changed || is_core_transport(e);
        apply_input_event(*this, e, transport);
    }
    if (transport_changed) {
        core_.set_transport(transport);
    }
    if (out != nullptr) {
        deliver_output(*this, out, 0, 0);
    }
}

} // namespace hummerlin::host::clap
