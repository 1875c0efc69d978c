/*
 * Drives one plug-in instance through the VST3 life cycle. The constructor goes from factory to
 * component, then asks that component for its processor and controller, so one object has to
 * answer for all three interfaces. After that, start() or activate() readies the processor,
 * process() runs blocks, and save() and load() move the state through a memory stream. The raw
 * pointers each own one reference, and close() is the single place that gives them back, both
 * after a failed construction and at the end of life.
 */
#include "vst3_instance.hpp"

#include "host_objects.hpp"

#include <stdexcept>

namespace hummerlin::tests {

namespace {

// On success the callee has stored a pointer to the interface named by `iid`, so `T` must be that
// same interface or the cast is wrong. The reference obtained here belongs to the caller; close()
// releases it.
template <typename T> T* query(FUnknown* from, const TUID iid) {
    void* out = nullptr;
    if (from->queryInterface(iid, &out) != kResultOk) {
        return nullptr;
    }
    return static_cast<T*>(out);
}

} // namespace

Vst3Instance::Vst3Instance(IPluginFactory* from, const char* class_id) : factory(from) {
    // A constructor that throws never gets its destructor run, so the references gathered so far
    // are released here before the throw.
    const auto fail = [this](const char* what) {
        close();
        throw std::runtime_error(what);
    };
    if (factory == nullptr) {
        fail("no VST3 factory");
    }
    // Declared outside the branch because `class_id` may be pointed at `info.cid`, which must
    // still exist when createInstance reads it.
    PClassInfo info{};
    if (class_id == nullptr) {
        if (factory->getClassInfo(0, &info) != kResultOk) {
            fail("the VST3 factory describes no class");
        }
        class_id = info.cid;
    }
    void* obj = nullptr;
    if (factory->createInstance(class_id, Vst::IComponent_iid, &obj) != kResultOk ||
        obj == nullptr) {
        fail("VST3 createInstance failed");
    }
    // Stored before initialize is tried, so that a failure there still finds the reference in
    // close().
    component = static_cast<Vst::IComponent*>(obj);
    if (component->initialize(nullptr) != kResultOk) {
        fail("VST3 initialize failed");
    }
    processor = query<Vst::IAudioProcessor>(component, Vst::IAudioProcessor_iid);
    controller = query<Vst::IEditController>(component, Vst::IEditController_iid);
    if (processor == nullptr || controller == nullptr) {
        fail("VST3 instance lacks processor or controller");
    }
    // The plug-in receives the address of a member, so this object must stay where it is until
    // close() withdraws the handler.
    if (controller->setComponentHandler(&handler) != kResultOk) {
        fail("VST3 setComponentHandler failed");
    }
}

Vst3Instance::~Vst3Instance() {
    close();
}

// Shuts down in the reverse order of setup: handler, processing, activation, terminate, then the
// references. The component goes last so that its count can tell whether anything is left: with
// one shared count of 3, the releases give 2, 1 and 0.
bool Vst3Instance::close() noexcept {
    bool last = true;
    if (component != nullptr) {
        if (controller != nullptr) {
            controller->setComponentHandler(nullptr);
        }
        if (processor != nullptr) {
            processor->setProcessing(false);
        }
        component->setActive(false);
        component->terminate();
        if (controller != nullptr) {
            controller->release();
        }
        if (processor != nullptr) {
            processor->release();
        }
        last = component->release() == 0;
    }
    if (factory != nullptr) {
        // The release stands left of `&&` so that it happens even when `last` is already false;
        // the other order would skip it and keep the factory alive.
        last = factory->release() == 0 && last;
    }
    // Null pointers turn a second close(), such as the destructor's after an explicit one, into a
    // no-op that returns true.
    component = nullptr;
    processor = nullptr;
    controller = nullptr;
    factory = nullptr;
    return last;
}

void Vst3Instance::start(double rate) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 8192, rate};
    if (processor->setupProcessing(setup) != kResultOk) {
        throw std::runtime_error("VST3 setupProcessing refused");
    }
    // Setup has to come before activation, as VST3 takes a new ProcessSetup only while inactive. A
    // throw here leaves the earlier steps in place for close() to undo.
    if (component->setActive(true) != kResultOk) {
        throw std::runtime_error("VST3 setActive refused");
    }
    if (processor->setProcessing(true) != kResultOk) {
        throw std::runtime_error("VST3 setProcessing refused");
    }
}

bool Vst3Instance::activate(double sample_rate, std::int32_t max_block, std::uint32_t channels) {
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, max_block, sample_rate};
    if (processor->setupProcessing(setup) != kResultOk) {
        return false;
    }
    // Any count other than 1 is asked for as stereo, with the same arrangement for input and
    // output. Unlike start(), this leaves setProcessing to the caller.
    Vst::SpeakerArrangement arr = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor->setBusArrangements(&arr, 1, &arr, 1) != kResultOk) {
        return false;
    }
    return component->setActive(true) == kResultOk;
}

bool Vst3Instance::save(std::string& out) const {
    MemoryStream s;
    const bool ok = component->getState(&s) == kResultOk;
    // Copied even when getState fails, so `out` then holds whatever was written before the
    // refusal.
    out = s.data;
    return ok;
}

bool Vst3Instance::load(std::string_view bytes, std::int32_t max_read) const {
    MemoryStream s{std::string(bytes)};
    s.max_read = max_read;
    return component->setState(&s) == kResultOk;
}

tresult Vst3Instance::process(AudioBuffers& buffers, std::int32_t n,
                              Vst::IParameterChanges* changes, Vst::IEventList* out_events,
                              std::uint64_t input_silence, std::uint64_t* output_silence) {
    // The bus structures live on the stack and only point at the channel arrays of `buffers`, so
    // `n` must not exceed the length of those arrays.
    Vst::AudioBusBuffers in_bus;
    in_bus.numChannels = static_cast<int32>(buffers.channels());
    in_bus.channelBuffers32 = buffers.in_ptrs();
    in_bus.silenceFlags = input_silence;
    Vst::AudioBusBuffers out_bus;
    out_bus.numChannels = static_cast<int32>(buffers.channels());
    out_bus.channelBuffers32 = buffers.out_ptrs();
    out_bus.silenceFlags = 0xDEADBEEF; // whatever was left there: the plug-in must set it
    // Fields not set below, such as the input events and the process context, keep the null that
    // ProcessData's constructor gives them.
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
    const tresult r = processor->process(data);
    if (output_silence != nullptr) {
        *output_silence = out_bus.silenceFlags;
    }
    return r;
}

} // namespace hummerlin::tests
