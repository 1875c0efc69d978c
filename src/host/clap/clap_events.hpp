#pragma once
// Translation between CLAP events and the core: incoming parameter, modulation and transport
// events, outgoing editor gestures and MIDI events. Used by process and by params flush.

#include "host/clap/clap_abi.hpp"
#include "host/plugin_core.hpp"
#include "lib/midi_out_event.hpp"

namespace hummerlin::host::clap {

class ClapInstance;

/// `e` as a core event of `type` when it is one and large enough for `T`, else null.
template <typename T> const T* as_core(const clap_event_header* e, std::uint16_t type) noexcept {
    if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID || e->type != type ||
        e->size < sizeof(T)) {
        return nullptr;
    }
    return reinterpret_cast<const T*>(e);
}

/// A host's input event list, read defensively: a null list, or one without its functions,
/// is empty; a null entry is skipped by the caller.
class InputEvents {
public:
    explicit InputEvents(const clap_input_events* list) noexcept
        : list_(list != nullptr && list->size != nullptr && list->get != nullptr ? list : nullptr),
          size_(list_ != nullptr ? list_->size(list_) : 0) {}
    std::uint32_t size() const noexcept { return size_; }
    const clap_event_header* get(std::uint32_t i) const noexcept { return list_->get(list_, i); }

private:
    const clap_input_events* list_;
    std::uint32_t size_;
};

/// A well-formed core-space transport event.
bool is_core_transport(const clap_event_header* event) noexcept;

Transport to_transport(const clap_event_transport& t) noexcept;

/// Applies one input event: parameter value and modulation reach the parameters, a transport
/// event becomes `transport`; everything else (notes, MIDI, other spaces, malformed events,
/// unknown ids, non-finite values) is ignored.
void apply_input_event(ClapInstance& self, const clap_event_header* event,
                       Transport& transport) noexcept;

/// Output event delivery for a block part starting at `start` of a `frames`-long block:
/// queued editor gestures first (time `start`; a value also takes effect now), then the core's
/// MIDI events at min(start + timing, frames - 1) (0 when frames is 0), notes in the instance's
/// note dialect, merged by time with the thru events the part took (at min(time, frames - 1);
/// a thru event goes first at equal times), each note through the instance's key owners. Both
/// queues are emptied even when there is no list to push to.
void deliver_output(ClapInstance& self, const clap_output_events* out, std::uint32_t start,
                    std::uint32_t frames) noexcept;

/// After a reset or an activation: a note-off at time 0 for every key the thru source sounds,
/// and the thru queue forgets what it held.
void end_thru_notes(ClapInstance& self, const clap_output_events* out) noexcept;

} // namespace hummerlin::host::clap
