#pragma once
// Forwards the editor's gestures to the host's ParameterGestures and remembers which ones are
// open, so that closing the window in the middle of a drag still ends its gesture.

#include "lib/parameter_gestures.hpp"

#include <bitset>

namespace hummerlin::editor {

class GestureTracker final : public lib::ParameterGestures {
public:
    explicit GestureTracker(lib::ParameterGestures& host) : host_(host) {}

    void begin_edit(lib::ParamIndex param) override;
    void set_normalized(lib::ParamIndex param, float normalized) override;
    void end_edit(lib::ParamIndex param) override;

    bool is_open(lib::ParamIndex param) const noexcept;
    /// Sends end_edit for every gesture still open.
    void end_all();

private:
    lib::ParameterGestures& host_;
    std::bitset<lib::PARAM_COUNT> open_;
};

} // namespace hummerlin::editor
