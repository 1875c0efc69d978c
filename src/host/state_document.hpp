#pragma once
// The saved-state document: compact JSON with "version", "params" (plain, unmodulated values
// keyed by text id) and "fields" ("editor-state-2": the editor size as embedded JSON text).
// Shared by both faces; each face adds its own framing.

#include "lib/parameter_set.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::host {

/// Largest document a load accepts; real documents are a few hundred bytes.
inline constexpr std::size_t MAX_STATE_BYTES = std::size_t{1} << 20;

inline constexpr std::string_view STATE_FORMAT_ERROR = "Could not format as JSON";

/// The document for the current values, or nothing when it cannot be built.
std::optional<std::string> build_state_document(const lib::ParameterSet& params);

/// Parses `bytes` completely first; only a valid document is applied (parameters and editor
/// size). Returns false, changing nothing, for an invalid one.
bool apply_state_document(lib::ParameterSet& params, std::string_view bytes);

} // namespace hummerlin::host
