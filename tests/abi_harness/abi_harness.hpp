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
#include "../host_vst3/vst3_instance.hpp"
#include "clap_test_instance.hpp"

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

/// One VST3 instance made by the linked-in GetPluginFactory: the test host's instance, and the
/// face's object behind it. The robustness tests count the editor's edits and never read them
/// one by one (a stress run performs millions), so the handler keeps no record.
class Vst3Plugin final : public tests::Vst3Instance {
public:
    Vst3Plugin();
    /// The object behind the interfaces, for the editor's gesture path.
    host::vst3::Instance& instance() const noexcept;
};

} // namespace hummerlin::abi_test
