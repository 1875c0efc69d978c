#pragma once
// Core events filled in the way a host writes them.

#include "host/clap/clap_abi.hpp"

#include <cstdint>

namespace hummerlin::host::clap::test {

clap_event_param_value param_value(clap_id id, double value, std::uint32_t time = 0);
clap_event_param_mod param_mod(clap_id id, double amount, std::uint32_t time = 0);
/// A playing transport at 120 beats per minute.
clap_event_transport transport_at(std::uint32_t time);

} // namespace hummerlin::host::clap::test
