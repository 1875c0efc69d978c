#pragma once
// ParameterSet: the ten parameters' current values in lock-free atomic cells, plus the
// persisted editor state. Shared (std::shared_ptr) by the processor, the host layer and the
// editor. Any thread may read or write any cell at any time; a plain value and its normalised
// companion are separate cells, not one snapshot.

#include "lib/editor_state.hpp"
#include "lib/param_values.hpp"
#include "lib/parameter_specs.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace hummerlin::lib {

class Parameter {
public:
    explicit Parameter(const ParamSpec& spec) noexcept;

    const ParamSpec& spec() const noexcept { return *spec_; }

    // Current value, including any host modulation.
    float value_f() const noexcept { return value_f_.load(std::memory_order_relaxed); }
    std::int32_t value_i() const noexcept { return value_i_.load(std::memory_order_relaxed); }
    bool value_b() const noexcept { return value_i() != 0; }
    double plain() const noexcept;
    float normalized() const noexcept { return normalized_.load(std::memory_order_relaxed); }

    // The value last set by the host, the editor or a state load, without modulation.
    double base_plain() const noexcept;
    float base_normalized() const noexcept {
        return base_normalized_.load(std::memory_order_relaxed);
    }
    float modulation() const noexcept { return modulation_.load(std::memory_order_relaxed); }

    /// Host or editor change: the plain value follows the normalised one (snapped, rounded).
    /// Returns true when the current value changed.
    bool set_normalized(float normalized) noexcept;

    /// State restore: the plain value is taken as given (not snapped or limited); the
    /// normalised value is derived and limited to 0..1.
    void set_plain(double plain) noexcept;

    /// Host modulation offset in normalised units; replaces the previous offset.
    void set_modulation(float offset) noexcept;

private:
    void store_current(double plain, float normalized) noexcept;
    void update_current() noexcept;

    const ParamSpec* spec_;
    // Float parameters use value_f_, integer and toggle parameters value_i_ (0/1 for toggles).
    std::atomic<float> value_f_{0.0f};
    std::atomic<std::int32_t> value_i_{0};
    std::atomic<float> normalized_{0.0f};
    std::atomic<float> base_f_{0.0f};
    std::atomic<std::int32_t> base_i_{0};
    std::atomic<float> base_normalized_{0.0f};
    std::atomic<float> modulation_{0.0f};
};

class ParameterSet {
public:
    ParameterSet();
    ParameterSet(const ParameterSet&) = delete;
    ParameterSet& operator=(const ParameterSet&) = delete;

    Parameter& operator[](ParamIndex p) noexcept { return params_[static_cast<std::size_t>(p)]; }
    const Parameter& operator[](ParamIndex p) const noexcept {
        return params_[static_cast<std::size_t>(p)];
    }
    Parameter& at(std::size_t index) noexcept { return params_[index]; }
    const Parameter& at(std::size_t index) const noexcept { return params_[index]; }
    static constexpr std::size_t size() noexcept { return PARAM_COUNT; }

    /// Index of a parameter by its text id, or -1.
    static int index_of(std::string_view id) noexcept;

    const std::shared_ptr<EditorState>& editor_state() const noexcept { return editor_state_; }

private:
    std::array<Parameter, PARAM_COUNT> params_;
    std::shared_ptr<EditorState> editor_state_;
};

} // namespace hummerlin::lib
