#pragma once
// The property every accepted state shares, whichever way it arrived: each parameter holds a
// value it can hold (inside its range, an integer whole, a toggle 0 or 1) and the editor size
// is one a window may have. A value outside would be heard while the host shows another.

#include "lib/editor_state.hpp"
#include "lib/parameter_set.hpp"

#include <cmath>
#include <cstddef>

namespace hummerlin::fuzz {

inline bool state_in_range(const lib::ParameterSet& params) {
    for (std::size_t i = 0; i < lib::ParameterSet::size(); ++i) {
        const lib::Parameter& p = params.at(i);
        const double v = p.base_plain();
        if (!(v >= p.spec().min && v <= p.spec().max)) {
            return false;
        }
        if (p.spec().kind != lib::ParamKind::Float && v != std::round(v)) {
            return false;
        }
        if (!(p.base_normalized() >= 0.0f && p.base_normalized() <= 1.0f)) {
            return false;
        }
    }
    return lib::is_usable_editor_size(params.editor_state()->size());
}

} // namespace hummerlin::fuzz
