#include "abi_harness.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace hummerlin::abi_test {

// ---------------------------------------------------------------- CLAP host and plug-in

ClapHost::ClapHost(std::optional<std::uint32_t> note_dialects) : note_dialects_(note_dialects) {
    tail_.changed = [](const clap::clap_host* h) {
        static_cast<ClapHost*>(h->host_data)->tail_changes.fetch_add(1);
    };
    note_ports_.supported_dialects = [](const clap::clap_host* h) {
        return static_cast<const ClapHost*>(h->host_data)->note_dialects_.value_or(0);
    };
    note_ports_.rescan = [](const clap::clap_host*, std::uint32_t) {};
    params_.rescan = [](const clap::clap_host*, std::uint32_t) {};
    params_.clear = [](const clap::clap_host*, clap::clap_id, std::uint32_t) {};
    params_.request_flush = [](const clap::clap_host* h) {
        static_cast<ClapHost*>(h->host_data)->flush_requests.fetch_add(1);
    };
    host_.clap_version = clap::CLAP_VERSION;
    host_.host_data = this;
    host_.name = "robustness host";
    host_.vendor = "tests";
    host_.url = "";
    host_.version = "1";
    host_.get_extension = [](const clap::clap_host* h, const char* id) -> const void* {
        const auto* self = static_cast<const ClapHost*>(h->host_data);
        if (id == nullptr) {
            return nullptr;
        }
        if (std::strcmp(id, clap::CLAP_EXT_PARAMS) == 0) {
            return &self->params_;
        }
        if (std::strcmp(id, clap::CLAP_EXT_TAIL) == 0) {
            return &self->tail_;
        }
        if (std::strcmp(id, clap::CLAP_EXT_NOTE_PORTS) == 0 && self->note_dialects_) {
            return &self->note_ports_;
        }
        return nullptr;
    };
    host_.request_restart = [](const clap::clap_host*) {};
    host_.request_process = [](const clap::clap_host* h) {
        static_cast<ClapHost*>(h->host_data)->process_requests.fetch_add(1);
    };
    host_.request_callback = [](const clap::clap_host* h) {
        static_cast<ClapHost*>(h->host_data)->callback_requests.fetch_add(1);
    };
}

ClapPlugin::ClapPlugin(std::optional<std::uint32_t> note_dialects) : host_(note_dialects) {
    if (!clap_entry.init("hummerlin-tests")) {
        throw std::runtime_error("clap_entry.init failed");
    }
    const auto* factory = static_cast<const clap::clap_plugin_factory*>(
        clap_entry.get_factory(clap::CLAP_PLUGIN_FACTORY_ID));
    const clap::clap_plugin_descriptor* desc = factory->get_plugin_descriptor(factory, 0);
    plugin_ = factory->create_plugin(factory, host_.abi(), desc->id);
    if (plugin_ == nullptr || !plugin_->init(plugin_)) {
        throw std::runtime_error("CLAP plug-in creation failed");
    }
    params_ = static_cast<const clap::clap_plugin_params*>(
        plugin_->get_extension(plugin_, clap::CLAP_EXT_PARAMS));
    state_ = static_cast<const clap::clap_plugin_state*>(
        plugin_->get_extension(plugin_, clap::CLAP_EXT_STATE));
    ports_config_ = static_cast<const clap::clap_plugin_audio_ports_config*>(
        plugin_->get_extension(plugin_, clap::CLAP_EXT_AUDIO_PORTS_CONFIG));
    if (params_ == nullptr || state_ == nullptr) {
        throw std::runtime_error("CLAP plug-in lacks params or state");
    }
}

ClapPlugin::~ClapPlugin() {
    if (plugin_ != nullptr) {
        plugin_->destroy(plugin_);
    }
    clap_entry.deinit();
}

bool ClapPlugin::save(std::string& out) const {
    clap::test::OutStream s;
    const bool saved = state_->save(plugin_, &s.stream);
    out = std::move(s.bytes);
    return saved;
}

bool ClapPlugin::load(std::string_view bytes, std::size_t chunk) const {
    clap::test::InStream s{std::string(bytes)};
    s.max_chunk = std::max<std::size_t>(chunk, 1);
    return state_->load(plugin_, &s.stream);
}

clap::clap_process_status ClapPlugin::process(tests::AudioBuffers& buffers, std::uint32_t n,
                                              const clap::test::InputList* in,
                                              clap::test::OutputList* out,
                                              const clap::clap_event_transport* transport) {
    clap::clap_audio_buffer in_bus{buffers.in_ptrs(), nullptr, buffers.channels(), 0, 0};
    clap::clap_audio_buffer out_bus{buffers.out_ptrs(), nullptr, buffers.channels(), 0, 0};
    clap::clap_process p{};
    p.steady_time = steady_time_;
    p.frames_count = n;
    p.transport = transport;
    p.audio_inputs = &in_bus;
    p.audio_outputs = &out_bus;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = in != nullptr ? in->list() : nullptr;
    p.out_events = out != nullptr ? out->list() : nullptr;
    steady_time_ += n;
    return plugin_->process(plugin_, &p);
}

// ---------------------------------------------------------------- VST3 plug-in

Vst3Plugin::Vst3Plugin() : Vst3Instance(GetPluginFactory()) {
    handler.recording = false;
}

host::vst3::Instance& Vst3Plugin::instance() const noexcept {
    // The component interface is the first base of the instance.
    return *static_cast<host::vst3::Instance*>(
        static_cast<host::vst3::ComponentStateSlot*>(component));
}

} // namespace hummerlin::abi_test
