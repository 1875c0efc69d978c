#pragma once
// Host-side objects for the robustness tests, which drive both faces through their entry points
// (clap_entry, GetPluginFactory) the way a host does; CLAP's host and instance are the CLAP test
// host's (tests/host_clap). Everything the plug-in touches during a processing call (event
// lists, parameter queues, buffers) works in storage fixed when it is built, so an allocation
// counter on the audio thread sees only what the plug-in does.

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_abi_ext.hpp"
#include "host/clap/clap_instance.hpp"
#include "host/vst3/instance.hpp"

#include "../host_vst3/host_objects.hpp"
#include "instance.hpp"

#include "audio_buffers.hpp"
#include "param_mailbox.hpp"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" const hummerlin::host::clap::clap_plugin_entry clap_entry;
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace hummerlin::abi_test {

namespace clap = host::clap;
using namespace Steinberg;

// ---------------------------------------------------------------- CLAP

/// The factory of the linked-in clap_entry, initialised once (the entry stays initialised, as a
/// host keeps a module loaded); make instances over it with clap::test::Instance.
const clap::clap_plugin_factory* linked_clap_factory();

/// The object behind an instance of the linked-in face, for the editor's gesture path.
inline clap::ClapInstance& linked_instance(const clap::test::Instance& inst) noexcept {
    return *clap::ClapInstance::from(inst.p);
}

// ---------------------------------------------------------------- VST3

/// Reference counting for host objects the test owns: counted, never deleted.
#define HUMMERLIN_TEST_REFCOUNT                                                                    \
    std::atomic<int> refs{1};                                                                      \
    uint32 PLUGIN_API addRef() override {                                                          \
        return static_cast<uint32>(++refs);                                                        \
    }                                                                                              \
    uint32 PLUGIN_API release() override {                                                         \
        return static_cast<uint32>(--refs);                                                        \
    }

/// Counts gestures; when `forward` is set, posts every performed value there (slot = position
/// in the parameter map), as a host passes them on to the processor.
class Vst3ComponentHandler final : public Vst::IComponentHandler {
public:
    tests::ParamMailbox* forward = nullptr;
    std::atomic<int> begins{0};
    std::atomic<int> performs{0};
    std::atomic<int> ends{0};

    tresult PLUGIN_API queryInterface(const TUID query_iid, void** obj) override;
    HUMMERLIN_TEST_REFCOUNT
    tresult PLUGIN_API beginEdit(Vst::ParamID) override;
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override;
    tresult PLUGIN_API endEdit(Vst::ParamID) override;
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
};

/// One VST3 instance made through GetPluginFactory, initialised, with a component handler.
class Vst3Plugin {
public:
    Vst3Plugin();
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    Vst::IComponent* component() const noexcept { return component_; }
    Vst::IAudioProcessor* processor() const noexcept { return processor_; }
    Vst::IEditController* controller() const noexcept { return controller_; }
    Vst3ComponentHandler& handler() noexcept { return handler_; }
    const Vst3ComponentHandler& handler() const noexcept { return handler_; }
    /// The object behind the interfaces, for the editor's gesture path.
    host::vst3::Instance& instance() const noexcept;

    /// setupProcessing + setBusArrangements for `channels` + setActive(true).
    bool activate(double sample_rate, std::int32_t max_block, std::uint32_t channels);
    bool save(std::string& out) const;
    bool load(std::string_view bytes, std::int32_t max_read = 0x7FFFFFFF) const;

    /// One process call over `n` samples of `buffers`, the input marked with `input_silence`;
    /// the output's silence flags as the plug-in left them go to `output_silence` when given.
    tresult process(tests::AudioBuffers& buffers, std::int32_t n, Vst::IParameterChanges* changes,
                    Vst::IEventList* out_events, std::uint64_t input_silence = 0,
                    std::uint64_t* output_silence = nullptr);

private:
    Vst3ComponentHandler handler_;
    IPluginFactory* factory_ = nullptr;
    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IEditController* controller_ = nullptr;
};

} // namespace hummerlin::abi_test
