#pragma once
// The saved-state document: compact JSON with "version", "params" (plain, unmodulated values
// keyed by text id) and "fields" ("editor-state-2": the editor size as embedded JSON text).
// Shared by both faces; each face adds its own framing.

#include "lib/parameter_set.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::host {

/// Largest document a load accepts; real documents are a few hundred bytes.
inline constexpr std::size_t MAX_STATE_BYTES = std::size_t{1} << 20;

inline constexpr std::string_view STATE_FORMAT_ERROR = "Could not format as JSON";

/// The document for the current values, or nothing when it cannot be built.
std::optional<std::string> build_state_document(const lib::ParameterSet& params);

/// What a load applied other than as the document stored it.
struct StateLoadNotes {
    std::vector<std::string_view> limited;        // text ids of values limited to their range
    std::optional<lib::EditorSize> unusable_size; // a size replaced by the default
};

/// Parses `bytes` completely first; only a valid document is applied (parameters, each limited
/// to its range, and the editor size, the default when outside the usable range). Returns
/// false, changing nothing, for an invalid one. `notes`, when given, says what was limited.
bool apply_state_document(lib::ParameterSet& params, std::string_view bytes,
                          StateLoadNotes* notes = nullptr);

} // namespace hummerlin::host
