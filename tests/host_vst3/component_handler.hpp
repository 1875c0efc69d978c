#pragma once
// The host's component handler: what the editor reports of its gestures (beginEdit,
// performEdit, endEdit) is counted, recorded for the tests that check the sequence, and may be
// passed on to the processor's side as a host's automation lane does.

#include "param_mailbox.hpp"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace hummerlin::tests {

using namespace Steinberg;

class ComponentHandler final : public Vst::IComponentHandler {
public:
    struct Edit {
        char kind; // 'b', 'p', 'e'
        Vst::ParamID id;
        double value;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // The calls may come from any thread the editor runs on (the stress test's editor thread,
    // while the main thread owns the instance): the reference count and the counters are
    // atomic, readable at any time.
    std::atomic<int> refs{1}; // counted so leaks show; the test owns the handler
    std::atomic<int> begins{0};
    std::atomic<int> performs{0};
    std::atomic<int> ends{0};

    /// Every call in order, while `recording` is set. Written by the thread that makes the
    /// calls and read by the test once they are over. A stress run performs millions of edits
    /// and reads only the counters, so it switches the record off.
    bool recording = true;
    std::vector<Edit> edits;

    /// From now on every performed value is posted to `to` (null: no longer), in the slot of
    /// the parameter's position in `controller`'s list, as a host hands the values on to the
    /// processor; ids not in the list are not posted. Called before the edits start.
    void forward_to(ParamMailbox* to, Vst::IEditController& controller);

    tresult PLUGIN_API queryInterface(const TUID interface_id, void** obj) override;
    uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs); }
    uint32 PLUGIN_API release() override { return static_cast<uint32>(--refs); }
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override;
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API endEdit(Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

private:
    void record(char kind, Vst::ParamID id, double value);

    ParamMailbox* forward_ = nullptr;
    std::array<Vst::ParamID, ParamMailbox::SLOTS> slot_ids_{};
    std::size_t slot_count_ = 0;
};

} // namespace hummerlin::tests
