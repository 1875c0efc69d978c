#pragma once
// The editor's gestures as every face receives them: one on an index outside the parameter
// map, or a value that is not a finite number, is dropped here, before a face names it to
// its host. Each face implements only what sending a valid gesture means to its host.

#include "lib/parameter_gestures.hpp"

#include <cmath>
#include <cstddef>

namespace hummerlin::host {

class ValidatedGestures : public lib::ParameterGestures {
public:
    void begin_edit(lib::ParamIndex param) final {
        if (valid(param)) {
            send_begin(param);
        }
    }
    void set_normalized(lib::ParamIndex param, float normalized) final {
        if (valid(param) && std::isfinite(normalized)) {
            send_value(param, normalized);
        }
    }
    void end_edit(lib::ParamIndex param) final {
        if (valid(param)) {
            send_end(param);
        }
    }

protected:
    virtual void send_begin(lib::ParamIndex param) = 0;
    virtual void send_value(lib::ParamIndex param, float normalized) = 0;
    virtual void send_end(lib::ParamIndex param) = 0;

private:
    static bool valid(lib::ParamIndex param) noexcept {
        return static_cast<std::size_t>(param) < lib::PARAM_COUNT;
    }
};

} // namespace hummerlin::host
