// State save and load. The component carries the state document; the controller's own state
// calls do nothing, since both halves are one object.

#include "host/vst3/instance.hpp"
#include "host/vst3/plug_view.hpp"
#include "host/vst3/state_stream.hpp"

namespace hummerlin::host::vst3 {

using namespace Steinberg;

tresult Instance::component_get_state(IBStream* state) {
    if (state == nullptr) {
        return kInvalidArgument;
    }
    try {
        const std::optional<std::string> document = core_.save_state();
        if (!document) {
            return kResultFalse;
        }
        return write_document(*state, *document) ? kResultOk : kResultFalse;
    } catch (...) {
        return kOutOfMemory;
    }
}

tresult Instance::component_set_state(IBStream* state) {
    if (state == nullptr) {
        return kInvalidArgument;
    }
    try {
        const std::optional<std::string> bytes = read_to_end(*state);
        if (!bytes || !core_.load_state(*bytes)) {
            return kResultFalse;
        }
    } catch (...) {
        return kOutOfMemory;
    }
    // The restored editor size reaches an open window through the host's frame.
    if (open_view_ != nullptr) {
        open_view_->request_resize();
    }
    return kResultOk;
}

tresult Instance::controller_set_state(IBStream*) {
    return kResultOk;
}

tresult Instance::controller_get_state(IBStream*) {
    return kResultOk;
}

tresult PLUGIN_API Instance::setComponentState(IBStream*) {
    return kResultOk;
}

} // namespace hummerlin::host::vst3
