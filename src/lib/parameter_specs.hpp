#pragma once
// The host-visible parameters, declared once. Everything that lists, scales, formats,
// parses, stores or draws a parameter iterates this table.

#include "dsp/engine.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hummerlin::lib {

enum class ParamKind : std::uint8_t { Float, Integer, Toggle };

/// Index of a parameter in the parameter map (the order hosts list them in).
enum class ParamIndex : std::uint8_t {
    Gate,
    Split,
    Conf,
    Settle,
    Rel,
    Bass,
    Octave,
    Bend,
    Thru,
    Fast
};

struct ParamSpec {
    std::string_view id;   // text id hosts and the state document address it by
    std::string_view name; // display name
    ParamKind kind;
    float min;             // Float/Integer: range; Toggle: 0
    float max;             // Float/Integer: range; Toggle: 1
    float step;            // Float: display/snap step; Integer: 1; Toggle: 1
    float default_value;   // plain default (Toggle: 0 or 1)
    std::string_view unit; // with its leading space, or empty
};

inline constexpr auto PARAM_SPECS = std::to_array<ParamSpec>({
    {"gate", "Gate", ParamKind::Float, -70.0f, -10.0f, 1.0f, dsp::DEFAULT_NOTE_SETTINGS.gate_db,
     " dB"},
    {"split", "New-note distance", ParamKind::Float, 30.0f, 250.0f, 5.0f,
     dsp::DEFAULT_NOTE_SETTINGS.split_cents, " cents"},
    {"conf", "Pitch confidence", ParamKind::Float, 0.3f, 0.95f, 0.01f,
     dsp::DEFAULT_NOTE_SETTINGS.min_confidence, ""},
    {"settle", "Note settle", ParamKind::Float, 20.0f, 90.0f, 1.0f, dsp::DEFAULT_SETTLE_MS, " ms"},
    {"rel", "Release", ParamKind::Float, 20.0f, 210.0f, 1.0f, dsp::DEFAULT_RELEASE_MS, " ms"},
    {"bass", "Bass range", ParamKind::Toggle, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"octave", "Octave", ParamKind::Integer, -2.0f, 2.0f, 1.0f, 0.0f, ""},
    {"bend", "Pitch bend", ParamKind::Toggle, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"thru", "Pass audio through", ParamKind::Toggle, 0.0f, 1.0f, 1.0f, 0.0f, ""},
    {"fast", "Fast response", ParamKind::Toggle, 0.0f, 1.0f, 1.0f, 0.0f, ""},
});

inline constexpr std::size_t PARAM_COUNT = PARAM_SPECS.size();

constexpr const ParamSpec& spec_of(ParamIndex p) {
    return PARAM_SPECS[static_cast<std::size_t>(p)];
}

// Every index names its own row, and the last one the table's last: a row added, removed or
// moved without its index (or the other way round) does not compile.
static_assert(spec_of(ParamIndex::Gate).id == "gate" && spec_of(ParamIndex::Split).id == "split" &&
              spec_of(ParamIndex::Conf).id == "conf" &&
              spec_of(ParamIndex::Settle).id == "settle" && spec_of(ParamIndex::Rel).id == "rel" &&
              spec_of(ParamIndex::Bass).id == "bass" &&
              spec_of(ParamIndex::Octave).id == "octave" &&
              spec_of(ParamIndex::Bend).id == "bend" && spec_of(ParamIndex::Thru).id == "thru" &&
              spec_of(ParamIndex::Fast).id == "fast");
static_assert(static_cast<std::size_t>(ParamIndex::Fast) + 1 == PARAM_COUNT);

} // namespace hummerlin::lib
