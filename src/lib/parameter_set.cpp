/*
 * Keeps each parameter as a base value plus a modulation offset and derives the current value from
 * the two. A setter writes its base cells or the offset first and then calls update_current, which
 * reads them back and publishes the result through store_current. The atomics are accessed with
 * relaxed ordering, so another thread can briefly see a new plain value beside an old normalised
 * one.
 */
#include "lib/parameter_set.hpp"

#include <cmath>

namespace hummerlin::lib {
namespace {

template <std::size_t... I>
std::array<Parameter, PARAM_COUNT> make_params(std::index_sequence<I...>) {
    // Parameter holds atomics and can be neither copied nor moved, so the pack expansion
    // constructs each element in place, in table order.
    return {Parameter(PARAM_SPECS[I])...};
}

} // namespace

Parameter::Parameter(const ParamSpec& spec) noexcept : spec_(&spec) {
    set_plain(spec.default_value);
}

double Parameter::plain() const noexcept {
    return spec_->kind == ParamKind::Float ? static_cast<double>(value_f()) : value_i();
}

double Parameter::base_plain() const noexcept {
    return spec_->kind == ParamKind::Float
               ? static_cast<double>(base_f_.load(std::memory_order_relaxed))
               : base_i_.load(std::memory_order_relaxed);
}

void Parameter::store_current(double plain, float normalized) noexcept {
    if (spec_->kind == ParamKind::Float) {
        value_f_.store(static_cast<float>(plain), std::memory_order_relaxed);
    } else {
        value_i_.store(round_to_i32(plain), std::memory_order_relaxed);
    }
    normalized_.store(normalized, std::memory_order_relaxed);
}

void Parameter::update_current() noexcept {
    const float offset = modulation();
    if (offset == 0.0f) {
        // Unmodulated: the current value is exactly the stored one (a restored value may lie
        // off the grid or outside the range).
        store_current(base_plain(), base_normalized());
        return;
    }
    // Octave at 0 has a base of 0.5; an offset of 0.3 gives 0.8, which is 3.2 steps above -2,
    // rounds to 3 and yields octave 1.
    float n = base_normalized() + offset;
    n = n > 0.0f ? (n < 1.0f ? n : 1.0f) : 0.0f;
    store_current(plain_from_normalized(*spec_, n), n);
}

bool Parameter::set_normalized(float normalized) noexcept {
    const double before = plain();
    float n = normalized > 0.0f ? (normalized < 1.0f ? normalized : 1.0f) : 0.0f; // NaN -> 0
    const double p = plain_from_normalized(*spec_, n);
    if (spec_->kind == ParamKind::Float) {
        base_f_.store(static_cast<float>(p), std::memory_order_relaxed);
    } else {
        base_i_.store(round_to_i32(p), std::memory_order_relaxed);
    }
    base_normalized_.store(n, std::memory_order_relaxed);
    update_current();
    // Compares current values, not base values: if modulation holds the sum at a limit, the base
    // can move and the result is still false.
    return plain() != before;
}

void Parameter::set_plain(double plain) noexcept {
    if (spec_->kind == ParamKind::Float) {
        base_f_.store(static_cast<float>(plain), std::memory_order_relaxed);
    } else if (spec_->kind == ParamKind::Toggle) {
        base_i_.store(plain != 0.0 ? 1 : 0, std::memory_order_relaxed);
    } else {
        base_i_.store(round_to_i32(plain), std::memory_order_relaxed);
    }
    // Derived from the cell just written, so an Octave restored as 1.4 is normalised as 1, giving
    // 0.75.
    base_normalized_.store(normalize(*spec_, base_plain()), std::memory_order_relaxed);
    update_current();
}

void Parameter::set_modulation(float offset) noexcept {
    // A NaN offset let through would pin the parameter to its minimum in update_current.
    modulation_.store(std::isfinite(offset) ? offset : 0.0f, std::memory_order_relaxed);
    update_current();
}

ParameterSet::ParameterSet()
    : params_(make_params(std::make_index_sequence<PARAM_COUNT>{})),
      editor_state_(std::make_shared<EditorState>()) {}

int ParameterSet::index_of(std::string_view id) noexcept {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (PARAM_SPECS[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace hummerlin::lib
