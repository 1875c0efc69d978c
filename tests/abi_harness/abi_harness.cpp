#include "abi_harness.hpp"

#include "host/param_table.hpp"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace hummerlin::abi_test {

namespace {

bool same_iid(const TUID a, const TUID b) noexcept {
    return std::memcmp(a, b, sizeof(TUID)) == 0;
}

template <typename Self>
tresult answer_query(Self* self, const TUID iid, const TUID own, void** obj) noexcept {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (same_iid(iid, FUnknown_iid) || same_iid(iid, own)) {
        *obj = self;
        self->addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

// ---------------------------------------------------------------- CLAP

const clap::clap_plugin_factory* linked_clap_factory() {
    static const auto* factory = [] {
        if (!clap_entry.init("hummerlin-tests")) {
            throw std::runtime_error("clap_entry.init failed");
        }
        return static_cast<const clap::clap_plugin_factory*>(
            clap_entry.get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
    }();
    return factory;
}

// ---------------------------------------------------------------- VST3 host objects

tresult PLUGIN_API Vst3ComponentHandler::queryInterface(const TUID query_iid, void** obj) {
    return answer_query(this, query_iid, Vst::IComponentHandler_iid, obj);
}

tresult PLUGIN_API Vst3ComponentHandler::beginEdit(Vst::ParamID) {
    begins.fetch_add(1, std::memory_order_relaxed);
    return kResultOk;
}

tresult PLUGIN_API Vst3ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    performs.fetch_add(1, std::memory_order_relaxed);
    if (forward != nullptr) {
        if (const auto slot = host::find_param(id)) {
            forward->post(*slot, value);
        }
    }
    return kResultOk;
}

tresult PLUGIN_API Vst3ComponentHandler::endEdit(Vst::ParamID) {
    ends.fetch_add(1, std::memory_order_relaxed);
    return kResultOk;
}

// ---------------------------------------------------------------- VST3 plug-in

Vst3Plugin::Vst3Plugin() {
    factory_ = GetPluginFactory();
    PClassInfo info{};
    if (factory_ == nullptr || factory_->getClassInfo(0, &info) != kResultOk) {
        throw std::runtime_error("no VST3 factory");
    }
    void* obj = nullptr;
    if (factory_->createInstance(info.cid, Vst::IComponent_iid, &obj) != kResultOk) {
        throw std::runtime_error("VST3 createInstance failed");
    }
    component_ = static_cast<Vst::IComponent*>(obj);
    component_->initialize(nullptr);
    component_->queryInterface(Vst::IAudioProcessor_iid, &obj);
    processor_ = static_cast<Vst::IAudioProcessor*>(obj);
    component_->queryInterface(Vst::IEditController_iid, &obj);
    controller_ = static_cast<Vst::IEditController*>(obj);
    if (processor_ == nullptr || controller_ == nullptr) {
        throw std::runtime_error("VST3 instance lacks processor or controller");
    }
    controller_->setComponentHandler(&handler_);
}

Vst3Plugin::~Vst3Plugin() {
    controller_->setComponentHandler(nullptr);
    processor_->setProcessing(false);
    component_->setActive(false);
    component_->terminate();
    controller_->release();
    processor_->release();
    component_->release();
    factory_->release();
}

host::vst3::Instance& Vst3Plugin::instance() const noexcept {
    // The component interface is the first base of the instance.
    return *static_cast<host::vst3::Instance*>(
        static_cast<host::vst3::ComponentStateSlot*>(component_));
}

bool Vst3Plugin::activate(double sample_rate, std::int32_t max_block, std::uint32_t channels) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, max_block, sample_rate};
    if (processor_->setupProcessing(setup) != kResultOk) {
        return false;
    }
    Vst::SpeakerArrangement arr = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor_->setBusArrangements(&arr, 1, &arr, 1) != kResultOk) {
        return false;
    }
    return component_->setActive(true) == kResultOk;
}

bool Vst3Plugin::save(std::string& out) const {
    tests::MemoryStream s;
    const bool ok = component_->getState(&s) == kResultOk;
    out = s.data;
    return ok;
}

bool Vst3Plugin::load(std::string_view bytes, std::int32_t max_read) const {
    tests::MemoryStream s{std::string(bytes)};
    s.max_read = max_read;
    return component_->setState(&s) == kResultOk;
}

tresult Vst3Plugin::process(tests::AudioBuffers& buffers, std::int32_t n,
                            Vst::IParameterChanges* changes, Vst::IEventList* out_events,
                            std::uint64_t input_silence, std::uint64_t* output_silence) {
    Vst::AudioBusBuffers in_bus;
    in_bus.numChannels = static_cast<int32>(buffers.channels());
    in_bus.channelBuffers32 = buffers.in_ptrs();
    in_bus.silenceFlags = input_silence;
    Vst::AudioBusBuffers out_bus;
    out_bus.numChannels = static_cast<int32>(buffers.channels());
    out_bus.channelBuffers32 = buffers.out_ptrs();
    out_bus.silenceFlags = 0xDEADBEEF; // whatever was left there: the plug-in must set it
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = n;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in_bus;
    data.outputs = &out_bus;
    data.inputParameterChanges = changes;
    data.outputEvents = out_events;
    const tresult r = processor_->process(data);
    if (output_silence != nullptr) {
        *output_silence = out_bus.silenceFlags;
    }
    return r;
}

} // namespace hummerlin::abi_test
