/*
 * Counts and optionally records an editor's begin, perform and end calls, and posts performed
 * values to a mailbox once forward_to has built the table that turns a parameter id into a slot.
 * The table and the mailbox pointer are plain members that performEdit reads without a lock, so
 * they must be set up before edits arrive from another thread.
 */
#include "component_handler.hpp"

#include "host_objects.hpp"

namespace hummerlin::tests {

void ComponentHandler::forward_to(ParamMailbox* to, Vst::IEditController& controller) {
    forward_ = to;
    slot_count_ = 0;
    const int32 count = controller.getParameterCount();
    // The second bound keeps a controller with more parameters than the mailbox has slots from
    // writing past slot_ids_; ids beyond it are not posted.
    for (int32 i = 0; i < count && slot_count_ < slot_ids_.size(); ++i) {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk) {
            slot_ids_[slot_count_++] = info.id;
        }
    }
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID interface_id, void** obj) {
    return answer_query(this, interface_id, Vst::IComponentHandler_iid, obj);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id) {
    begins.fetch_add(1, std::memory_order_relaxed);
    record('b', id, 0.0);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    performs.fetch_add(1, std::memory_order_relaxed);
    record('p', id, value);
    if (forward_ != nullptr) {
        for (std::size_t slot = 0; slot < slot_count_; ++slot) {
            if (slot_ids_[slot] == id) {
                forward_->post(slot, value);
                break;
            }
        }
    }
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id) {
    ends.fetch_add(1, std::memory_order_relaxed);
    record('e', id, 0.0);
    return kResultOk;
}

void ComponentHandler::record(char kind, Vst::ParamID id, double value) {
    if (recording) {
        edits.push_back({kind, id, value});
    }
}

} // namespace hummerlin::tests
