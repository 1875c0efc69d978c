#pragma once
// The editor's parameter gestures in the VST3 face: each goes to the host's component handler
// (beginEdit / performEdit / endEdit), and a value is applied at once when the host is not
// processing (otherwise the host's next process call brings it back as a parameter change).
// GUI thread only.

#include "host/plugin_core.hpp"
#include "lib/parameter_gestures.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace hummerlin::host::vst3 {

class Gestures final : public lib::ParameterGestures {
public:
    explicit Gestures(PluginCore& core) noexcept : core_(core) {}
    ~Gestures() override;
    Gestures(const Gestures&) = delete;
    Gestures& operator=(const Gestures&) = delete;

    /// Keeps a reference to the host's handler (null drops the one held).
    void set_handler(Steinberg::Vst::IComponentHandler* handler) noexcept;

    void begin_edit(lib::ParamIndex param) override;
    void set_normalized(lib::ParamIndex param, float normalized) override;
    void end_edit(lib::ParamIndex param) override;

private:
    PluginCore& core_;
    Steinberg::Vst::IComponentHandler* handler_ = nullptr;
};

} // namespace hummerlin::host::vst3
