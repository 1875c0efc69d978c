/*
 * Builds parameter and transport events for tests to put in an InputList. Each struct is zeroed
 * first and then given a header whose size and type match it, since the reader of a raw event
 * tells from the header what it holds.
 */
#include "clap_test_events.hpp"

namespace hummerlin::host::clap::test {

clap_event_param_value param_value(clap_id id, double value, std::uint32_t time) {
    clap_event_param_value e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    // In CLAP -1 is a wildcard, so the value addresses the whole parameter and not one note.
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

clap_event_param_mod param_mod(clap_id id, double amount, std::uint32_t time) {
    clap_event_param_mod e{};
    e.header = {sizeof(e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.amount = amount;
    return e;
}

clap_event_transport transport_at(std::uint32_t time) {
    clap_event_transport t{};
    t.header = {sizeof(t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    return t;
}

} // namespace hummerlin::host::clap::test
