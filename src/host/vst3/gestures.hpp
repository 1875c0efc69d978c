#pragma once
// The editor's parameter gestures in the VST3 face: each goes to the host's component handler
// (beginEdit / performEdit / endEdit), and a value is applied at once when the host is not
// processing (otherwise the host's next process call brings it back as a parameter change).
// GUI thread only.

#include "host/plugin_core.hpp"
#include "host/validated_gestures.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace hummerlin::host::vst3 {

class Gestures final : public ValidatedGestures {
public:
    explicit Gestures(PluginCore& core) noexcept : core_(core) {}
    ~Gestures() override;
    Gestures(const Gestures&) = delete;
    Gestures& operator=(const Gestures&) = delete;

    /// Keeps a reference to the host's handler (null drops the one held).
    void set_handler(Steinberg::Vst::IComponentHandler* handler) noexcept;

private:
    void send_begin(lib::ParamIndex param) override;
    void send_value(lib::ParamIndex param, float normalized) override;
    void send_end(lib::ParamIndex param) override;

    PluginCore& core_;
    Steinberg::Vst::IComponentHandler* handler_ = nullptr;
};

} // namespace hummerlin::host::vst3
