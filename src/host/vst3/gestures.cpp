/*
 * Passes editor edits to the host's component handler under the ids of the parameter table,
 * holding one counted reference to that handler.
 */
#include "host/vst3/gestures.hpp"

#include "host/param_table.hpp"

namespace hummerlin::host::vst3 {

Gestures::~Gestures() {
    set_handler(nullptr);
}

void Gestures::set_handler(Steinberg::Vst::IComponentHandler* handler) noexcept {
    // The new reference is taken before the old one is dropped, so setting the same handler again
    // cannot destroy it in between.
    if (handler != nullptr) {
        handler->addRef();
    }
    if (handler_ != nullptr) {
        handler_->release();
    }
    handler_ = handler;
}

void Gestures::send_begin(lib::ParamIndex param) {
    if (handler_ != nullptr) {
        handler_->beginEdit(host_param(param).id);
    }
}

void Gestures::send_value(lib::ParamIndex param, float normalized) {
    if (!core_.is_processing()) {
        core_.params()[param].set_normalized(normalized);
    }
    // Without a handler, an edit made while not processing still reaches the parameters above.
    if (handler_ != nullptr) {
        handler_->performEdit(host_param(param).id, normalized);
    }
}

void Gestures::send_end(lib::ParamIndex param) {
    if (handler_ != nullptr) {
        handler_->endEdit(host_param(param).id);
    }
}

} // namespace hummerlin::host::vst3
