#pragma once
// How hosts address the parameters: numeric ids derived from the text ids, the step count
// that sets each face's value scale, and look-ups in both directions. Built once, constant.

#include "lib/parameter_specs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hummerlin::host {

/// h = h * 31 + byte over the text id, wrapping in 32 bits, top bit cleared.
constexpr std::uint32_t param_id_from_text(std::string_view text) noexcept {
    std::uint32_t h = 0;
    for (const char c : text) {
        h = h * 31u + static_cast<unsigned char>(c);
    }
    return h & 0x7FFFFFFFu;
}

struct HostParam {
    std::uint32_t id;      // numeric id hosts store
    lib::ParamIndex index; // position in the parameter map
    std::uint32_t
        step_count; // 0 for float parameters (continuous), 1 for toggles, max-min for ints
    /// CLAP value = normalised x clap_max (step count, or 1 for continuous parameters).
    double clap_max() const noexcept { return step_count == 0 ? 1.0 : step_count; }
};

namespace detail {
constexpr std::uint32_t step_count_of(const lib::ParamSpec& s) noexcept {
    switch (s.kind) {
    case lib::ParamKind::Float:
        return 0;
    case lib::ParamKind::Toggle:
        return 1;
    case lib::ParamKind::Integer:
        return static_cast<std::uint32_t>(s.max - s.min);
    }
    return 0;
}
constexpr std::array<HostParam, lib::PARAM_COUNT> make_host_params() noexcept {
    std::array<HostParam, lib::PARAM_COUNT> out{};
    for (std::size_t i = 0; i < lib::PARAM_COUNT; ++i) {
        out[i] = {param_id_from_text(lib::PARAM_SPECS[i].id), static_cast<lib::ParamIndex>(i),
                  step_count_of(lib::PARAM_SPECS[i])};
    }
    return out;
}
} // namespace detail

/// In parameter-map order.
inline constexpr std::array<HostParam, lib::PARAM_COUNT> HOST_PARAMS = detail::make_host_params();

/// Index into HOST_PARAMS of a numeric id, or nothing for an id that is not one of ours.
constexpr std::optional<std::size_t> find_param(std::uint32_t id) noexcept {
    for (std::size_t i = 0; i < HOST_PARAMS.size(); ++i) {
        if (HOST_PARAMS[i].id == id) {
            return i;
        }
    }
    return std::nullopt;
}

constexpr const HostParam& host_param(lib::ParamIndex p) noexcept {
    return HOST_PARAMS[static_cast<std::size_t>(p)];
}

static_assert(host_param(lib::ParamIndex::Gate).id == 3165387u);
static_assert(host_param(lib::ParamIndex::Octave).id == 1125333424u);
static_assert(host_param(lib::ParamIndex::Settle).id == 0x4A03114Bu);

} // namespace hummerlin::host
