// The params extension: listing, values on the CLAP scale (normalised x step count), texts.

#include "host/clap/clap_extensions.hpp"
#include "host/clap/clap_instance.hpp"
#include "host/param_table.hpp"
#include "host/utf8.hpp"
#include "lib/param_values.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace hummerlin::host::clap {
namespace {

// Resolves a host's numeric id to its HOST_PARAMS entry. The table is a constant, so the pointer
// stays valid, but an unknown id gives null and each caller tests for it before use.
const HostParam* known(clap_id id) noexcept {
    const auto index = find_param(id);
    return index ? &HOST_PARAMS[*index] : nullptr;
}

std::uint32_t HUMMERLIN_CLAP_CALL params_count(const clap_plugin* p) {
    return ClapInstance::from(p) != nullptr ? static_cast<std::uint32_t>(HOST_PARAMS.size()) : 0;
}

bool HUMMERLIN_CLAP_CALL params_get_info(const clap_plugin* p, std::uint32_t index,
                                         clap_param_info* info) {
    if (ClapInstance::from(p) == nullptr || info == nullptr || index >= HOST_PARAMS.size()) {
        return false;
    }
    const HostParam& hp = HOST_PARAMS[index];
    const lib::ParamSpec& spec = lib::spec_of(hp.index);
    // The zero fill also ends the name: the copy below writes no terminator and stops at least one
    // byte short of the array, so the last byte stays zero.
    std::memset(info, 0, sizeof(*info));
    info->id = hp.id;
    // Toggles and integers are marked stepped. Their CLAP scale runs from 0 to the step count, so
    // whole numbers on it are the steps.
    info->flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE |
                  (spec.kind == lib::ParamKind::Float ? 0 : CLAP_PARAM_IS_STEPPED);
    info->cookie = nullptr;
    const std::size_t n = std::min(spec.name.size(), sizeof(info->name) - 1);
    std::memcpy(info->name, spec.name.data(), n);
    info->min_value = 0.0;
    info->max_value = hp.clap_max();
    // The default goes through the same normalise-and-scale path as the values. A default that
    // normalises to 0.5 with a step count of 4 is reported as 2.0.
    info->default_value =
        static_cast<double>(lib::normalize(spec, spec.default_value)) * hp.clap_max();
    return true;
}

bool HUMMERLIN_CLAP_CALL params_get_value(const clap_plugin* p, clap_id id, double* out) {
    ClapInstance* self = ClapInstance::from(p);
    const HostParam* hp = known(id);
    // The id must be known before the value is read, because the entry supplies both the
    // parameter's index and its scale. On failure the output is left untouched.
    if (self == nullptr || hp == nullptr || out == nullptr) {
        return false;
    }
    *out = static_cast<double>(self->core().params()[hp->index].normalized()) * hp->clap_max();
    return true;
}

bool HUMMERLIN_CLAP_CALL params_value_to_text(const clap_plugin* p, clap_id id, double value,
                                              char* buffer, std::uint32_t capacity) {
    const HostParam* hp = known(id);
    // NaN and infinities are refused here, before the division and the narrowing to float.
    if (ClapInstance::from(p) == nullptr || hp == nullptr || buffer == nullptr ||
        !std::isfinite(value)) {
        return false;
    }
    // With no room even for a terminator nothing is written. Without this exit, capacity - 1 would
    // wrap around and the copy would overrun the buffer.
    if (capacity == 0) {
        return true;
    }
    try {
        // Dividing by clap_max undoes the scaling done in params_get_value: 3 on a scale of 4
        // becomes 0.75. The divisor cannot be zero, since a step count of 0 yields 1.0.
        const std::string text = lib::format_normalized(
            lib::spec_of(hp->index), static_cast<float>(value / hp->clap_max()), true);
        const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return true;
    } catch (...) {
        return false;
    }
}

bool HUMMERLIN_CLAP_CALL params_text_to_value(const clap_plugin* p, clap_id id, const char* text,
                                              double* out) {
    const HostParam* hp = known(id);
    if (ClapInstance::from(p) == nullptr || hp == nullptr || text == nullptr || out == nullptr) {
        return false;
    }
    const std::string_view view(text);
    if (!is_valid_utf8(view)) {
        return false;
    }
    // Exceptions are turned into a plain false because the caller is on the far side of a C
    // interface.
    try {
        const lib::ParamSpec& spec = lib::spec_of(hp->index);
        const auto plain = lib::parse_text(spec, view);
        // Text the parser cannot read leaves the output unwritten.
        if (!plain) {
            return false;
        }
        *out = static_cast<double>(lib::normalize(spec, *plain)) * hp->clap_max();
        return true;
    } catch (...) {
        return false;
    }
}

void HUMMERLIN_CLAP_CALL params_flush(const clap_plugin* p, const clap_input_events* in,
                                      const clap_output_events* out) {
    if (ClapInstance* self = ClapInstance::from(p)) {
        self->flush(in, out);
    }
}

} // namespace

// The entries are positional and must keep the order of the members in the CLAP struct.
const clap_plugin_params PARAMS_EXTENSION{params_count,         params_get_info,
                                          params_get_value,     params_value_to_text,
                                          params_text_to_value, params_flush};

} // namespace hummerlin::host::clap
