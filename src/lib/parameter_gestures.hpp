#pragma once
// ParameterGestures: the only way the editor changes a parameter. Each face of the host layer
// implements it so that the host records every change as one begin/set/end gesture.

#include "lib/parameter_specs.hpp"

namespace hummerlin::lib {

class ParameterGestures {
public:
    virtual ~ParameterGestures() = default;
    virtual void begin_edit(ParamIndex param) = 0;
    virtual void set_normalized(ParamIndex param, float normalized) = 0;
    virtual void end_edit(ParamIndex param) = 0;
};

} // namespace hummerlin::lib
