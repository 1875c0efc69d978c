// Instance lifetime, interface look-up, and the component's buses and activation.

#include "host/vst3/instance.hpp"

#include "host/vst3/interface_ids.hpp"
#include "host/vst3/null_ref.hpp"
#include "host/vst3/plug_view.hpp"
#include "host/vst3/text_fields.hpp"

namespace hummerlin::host::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int32 NOTE_OUTPUT_CHANNELS = 16;

// Accepts index 0 of the audio input, audio output and event output; there is no event input. Keep
// it in step with getBusCount, whose counts tell a host which indices it may ask about.
bool bus_exists(MediaType type, BusDirection dir, int32 index) noexcept {
    if (index != 0) {
        return false;
    }
    if (type == kAudio) {
        return dir == kInput || dir == kOutput;
    }
    return type == kEvent && dir == kOutput;
}

} // namespace

Instance::Instance()
    : editor_(make_editor_bridge(core_.processor().params(), core_.processor().meter())),
      gestures_(core_) {}

Instance::~Instance() = default;

tresult PLUGIN_API Instance::queryInterface(const TUID interface_id, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    void* found = nullptr;
    // Instance reaches FUnknown and IPluginBase through more than one base, so both are answered
    // with the IComponent pointer. A host that compares FUnknown pointers to test identity then
    // gets the same address each time.
    if (iid_equal(interface_id, FUnknown_iid) || iid_equal(interface_id, IPluginBase_iid) ||
        iid_equal(interface_id, IComponent_iid)) {
        found = static_cast<IComponent*>(this);
    } else if (iid_equal(interface_id, IAudioProcessor_iid)) {
        // Each cast yields the address of that base inside the object. Storing plain `this` in the
        // void pointer would give the host the wrong function table.
        found = static_cast<IAudioProcessor*>(this);
    } else if (iid_equal(interface_id, IEditController_iid)) {
        found = static_cast<IEditController*>(this);
    } else if (iid_equal(interface_id, IMidiMapping_iid)) {
        found = static_cast<IMidiMapping*>(this);
    } else if (iid_equal(interface_id, INoteExpressionController_iid)) {
        found = static_cast<INoteExpressionController*>(this);
    } else if (iid_equal(interface_id, IProcessContextRequirements_iid)) {
        found = static_cast<IProcessContextRequirements*>(this);
    } else if (iid_equal(interface_id, IUnitInfo_iid)) {
        found = static_cast<IUnitInfo*>(this);
    }
    *obj = found;
    // The caller's pointer has already been set to null here, so a failed look-up leaves no stale
    // value behind.
    if (found == nullptr) {
        return kNoInterface;
    }
    // This reference belongs to the caller, who gives it back with release().
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Instance::addRef() {
    return refs_.add();
}

uint32 PLUGIN_API Instance::release() {
    // The count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    const uint32 left = refs_.drop();
    if (left == 0) {
        delete this;
    }
    return left;
}

tresult PLUGIN_API Instance::initialize(FUnknown*) {
    return kResultOk;
}

tresult PLUGIN_API Instance::terminate() {
    return kResultOk;
}

// No separate controller class exists to name; a host gets the controller by asking this same
// object for IEditController.
tresult PLUGIN_API Instance::getControllerClassId(TUID) {
    return kNoInterface;
}

tresult PLUGIN_API Instance::setIoMode(IoMode) {
    return kResultOk;
}

int32 PLUGIN_API Instance::getBusCount(MediaType type, BusDirection dir) {
    if (type == kAudio) {
        return (dir == kInput || dir == kOutput) ? 1 : 0;
    }
    return (type == kEvent && dir == kOutput) ? 1 : 0;
}

tresult PLUGIN_API Instance::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                        BusInfo& bus) {
    if (!bus_exists(type, dir, index) || is_null_ref(bus)) {
        return kInvalidArgument;
    }
    bus.mediaType = type;
    bus.direction = dir;
    bus.busType = kMain;
    bus.flags = BusInfo::kDefaultActive;
    if (type == kAudio) {
        // One channel count from the core's current layout serves both directions, so input and
        // output report the same width.
        bus.channelCount = static_cast<int32>(core_.layout().get().channels);
        copy_utf16(bus.name, 128, dir == kInput ? "Input" : "Output");
    } else {
        bus.channelCount = NOTE_OUTPUT_CHANNELS;
        copy_utf16(bus.name, 128, "Note Output");
    }
    return kResultOk;
}

tresult PLUGIN_API Instance::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

tresult PLUGIN_API Instance::activateBus(MediaType type, BusDirection dir, int32 index, TBool) {
    return bus_exists(type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Instance::setActive(TBool state) {
    if (state == 0) {
        core_.deactivate();
        return kResultOk;
    }
    // An exception must not cross into the host, so a throw becomes kOutOfMemory, while a plain
    // refusal by the core becomes kResultFalse.
    try {
        return core_.activate() ? kResultOk : kResultFalse;
    } catch (...) {
        return kOutOfMemory;
    }
}

IPlugView* PLUGIN_API Instance::createView(FIDString) {
    return new (std::nothrow) PlugView(*this);
}

} // namespace hummerlin::host::vst3
