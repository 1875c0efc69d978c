#pragma once
// What a VST3 process call brings besides audio: parameter changes (every point applied in
// order, so the last one of each queue wins) and the transport in the process context.

#include "host/plugin_core.hpp"
#include "lib/parameter_set.hpp"

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace hummerlin::host::vst3 {

/// Host normalised value -> f32 in 0..1 (NaN gives 0).
float to_normalized_f32(double value) noexcept;

/// Applies every fetchable point of every queue; unknown ids and null queues are skipped.
void apply_parameter_changes(Steinberg::Vst::IParameterChanges* changes,
                             lib::ParameterSet& params) noexcept;

/// The transport record from the items the host marked valid.
Transport transport_from(const Steinberg::Vst::ProcessContext& context) noexcept;

} // namespace hummerlin::host::vst3
