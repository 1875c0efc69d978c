#pragma once
// Host-side objects for the robustness tests, which drive both faces through their entry points
// (clap_entry, GetPluginFactory) the way a host does. Everything the plug-in touches during a
// processing call (event lists, parameter queues, buffers) works in storage fixed when it is
// built, so an allocation counter on the audio thread sees only what the plug-in does.

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_abi_ext.hpp"
#include "host/clap/clap_instance.hpp"
#include "host/vst3/instance.hpp"

#include "../host_clap/host_objects.hpp"
#include "../host_vst3/host_objects.hpp"
#include "../host_vst3/vst3_instance.hpp"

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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" const hummerlin::host::clap::clap_plugin_entry clap_entry;
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();

namespace hummerlin::abi_test {

namespace clap = host::clap;
using namespace Steinberg;

// ---------------------------------------------------------------- CLAP

/// A CLAP host with the params and tail host extensions (their requests are only counted),
/// and the note-ports extension when it is given the note dialects it takes.
class ClapHost {
public:
    explicit ClapHost(std::optional<std::uint32_t> note_dialects = std::nullopt);
    const clap::clap_host* abi() const noexcept { return &host_; }
    std::atomic<int> flush_requests{0};
    std::atomic<int> process_requests{0};
    std::atomic<int> callback_requests{0};
    std::atomic<int> tail_changes{0};

private:
    clap::clap_host host_;
    clap::clap_host_params params_;
    clap::clap_host_tail tail_;
    clap::clap_host_note_ports note_ports_;
    std::optional<std::uint32_t> note_dialects_;
};

/// One CLAP instance made through clap_entry and its factory, initialised, in a host that
/// takes `note_dialects` (no note-ports extension when absent).
class ClapPlugin {
public:
    explicit ClapPlugin(std::optional<std::uint32_t> note_dialects = std::nullopt);
    ~ClapPlugin();
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    const clap::clap_plugin* plugin() const noexcept { return plugin_; }
    /// The object behind the ABI, for the editor's gesture path.
    clap::ClapInstance& instance() const noexcept { return *clap::ClapInstance::from(plugin_); }
    const clap::clap_plugin_params& params() const noexcept { return *params_; }
    const clap::clap_plugin_state& state() const noexcept { return *state_; }
    const clap::clap_plugin_audio_ports_config* ports_config() const noexcept {
        return ports_config_;
    }
    ClapHost& host() noexcept { return host_; }
    const ClapHost& host() const noexcept { return host_; }

    /// The saved state bytes (length prefix included), or nothing when save failed.
    bool save(std::string& out) const;
    /// Loads bytes, handing the plug-in at most `chunk` bytes per read call.
    bool load(std::string_view bytes, std::size_t chunk = SIZE_MAX) const;

    /// One process call over `n` frames of `buffers` (in and out separate), with the lists.
    clap::clap_process_status process(tests::AudioBuffers& buffers, std::uint32_t n,
                                      const clap::test::InputList* in, clap::test::OutputList* out,
                                      const clap::clap_event_transport* transport = nullptr);

private:
    ClapHost host_;
    const clap::clap_plugin* plugin_ = nullptr;
    const clap::clap_plugin_params* params_ = nullptr;
    const clap::clap_plugin_state* state_ = nullptr;
    const clap::clap_plugin_audio_ports_config* ports_config_ = nullptr;
    std::int64_t steady_time_ = 0;
};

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
