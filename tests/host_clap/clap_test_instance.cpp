/*
 * Takes one plug-in through its life on behalf of a test. Both public constructors here go through
 * create, which makes the plug-in, initialises it if asked and looks up its extension tables for
 * the other methods to call. Audio needs activate first; the public process overloads then meet in
 * the private one, which builds the block and keeps the sample clock. State passes through the
 * memory streams, as bytes with a length prefix.
 */
#include "clap_test_instance.hpp"

#include <algorithm>
#include <stdexcept>

namespace hummerlin::host::clap::test {

std::string framed(std::string_view document) {
    std::string out(8, '\0');
    for (std::size_t i = 0; i < 8; ++i) {
        // Writes the length least significant byte first, whatever the machine's own byte order:
        // 300 bytes (0x12C) give 2C 01 and six zeros.
        out[i] = static_cast<char>((std::uint64_t{document.size()} >> (8 * i)) & 0xFF);
    }
    out.append(document);
    return out;
}

Instance::Instance(TestHost& host, const clap_plugin_factory* factory, bool init) : host_(host) {
    create(factory, init);
}

Instance::Instance(const clap_plugin_factory* factory)
    : own_host_(std::make_unique<TestHost>()), host_(*own_host_) {
    create(factory, true);
}

void Instance::create(const clap_plugin_factory* factory, bool init) {
    if (factory == nullptr) {
        throw std::runtime_error("no CLAP plug-in factory");
    }
    p = factory->create_plugin(factory, &host_.host, PLUGIN_ID);
    if (p == nullptr) {
        throw std::runtime_error("create_plugin failed");
    }
    if (init && !p->init(p)) {
        // A throw from here leaves the constructor, so ~Instance never runs and the plug-in must
        // be destroyed by hand.
        p->destroy(p);
        throw std::runtime_error("plug-in init failed");
    }
    params = static_cast<const clap_plugin_params*>(p->get_extension(p, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state*>(p->get_extension(p, CLAP_EXT_STATE));
    gui = static_cast<const clap_plugin_gui*>(p->get_extension(p, CLAP_EXT_GUI));
    audio_ports =
        static_cast<const clap_plugin_audio_ports*>(p->get_extension(p, CLAP_EXT_AUDIO_PORTS));
    ports_config = static_cast<const clap_plugin_audio_ports_config*>(
        p->get_extension(p, CLAP_EXT_AUDIO_PORTS_CONFIG));
    tail = static_cast<const clap_plugin_tail*>(p->get_extension(p, CLAP_EXT_TAIL));
    // value, save and load use these two tables unchecked. The other tables may stay null, which
    // is left for the test to notice.
    if (init && (params == nullptr || state == nullptr)) {
        p->destroy(p);
        throw std::runtime_error("the plug-in lacks params or state");
    }
}

Instance::~Instance() {
    if (p != nullptr) {
        // Runs before the members go, so a host in own_host_ is still there for calls the plug-in
        // makes while closing. A host passed in must outlive the instance.
        p->destroy(p);
    }
}

bool Instance::activate(double rate, std::uint32_t max_frames) {
    return p->activate(p, rate, 1, max_frames) && p->start_processing(p);
}

double Instance::value(clap_id id) const {
    double v = -1.0;
    if (!params->get_value(p, id, &v)) {
        throw std::runtime_error("get_value refused parameter " + std::to_string(id));
    }
    return v;
}

bool Instance::save(std::string& out) const {
    OutStream s;
    const bool saved = state->save(p, &s.stream);
    // Handed over even on refusal, so out then holds whatever was written before it.
    out = std::move(s.bytes);
    return saved;
}

std::string Instance::save() const {
    std::string out;
    if (!save(out)) {
        throw std::runtime_error("state save refused");
    }
    return out;
}

bool Instance::load(std::string_view bytes, std::size_t chunk) const {
    InStream s{std::string(bytes)};
    // A chunk of 0 is raised to 1, because a read that answers 0 means end of stream and the
    // plug-in would see no data.
    s.max_chunk = std::max<std::size_t>(chunk, 1);
    return state->load(p, &s.stream);
}

clap_process_status Instance::process(std::uint32_t frames, std::vector<float*> in,
                                      std::vector<float*> out, const InputList* events,
                                      OutputList* out_events,
                                      const clap_event_transport* transport) {
    // The pointer arrays belong to this call's own vectors, so they are valid only until the block
    // returns.
    return process(frames, in.data(), out.data(), static_cast<std::uint32_t>(in.size()),
                   static_cast<std::uint32_t>(out.size()), events, out_events, transport);
}

clap_process_status Instance::process(tests::AudioBuffers& buffers, std::uint32_t n,
                                      const InputList* events, OutputList* out_events,
                                      const clap_event_transport* transport) {
    return process(n, buffers.in_ptrs(), buffers.out_ptrs(), buffers.channels(), buffers.channels(),
                   events, out_events, transport);
}

clap_process_status Instance::process(std::uint32_t frames, float** in, float** out,
                                      std::uint32_t channels_in, std::uint32_t channels_out,
                                      const InputList* events, OutputList* out_events,
                                      const clap_event_transport* transport) {
    // The null is the 64-bit channel array: audio is offered in 32-bit floats only. The zeros are
    // latency and constant mask.
    clap_audio_buffer in_bus{in, nullptr, channels_in, 0, 0};
    clap_audio_buffer out_bus{out, nullptr, channels_out, 0, 0};
    clap_process proc{};
    proc.steady_time = steady_time_;
    proc.frames_count = frames;
    proc.transport = transport;
    proc.audio_inputs = &in_bus;
    proc.audio_outputs = &out_bus;
    proc.audio_inputs_count = 1;
    proc.audio_outputs_count = 1;
    proc.in_events = events != nullptr ? events->list() : nullptr;
    proc.out_events = out_events != nullptr ? out_events->list() : nullptr;
    // The block carries the clock as it stood at its first frame. After blocks of 512 and 256
    // frames the third starts at 768, whatever status the plug-in returned.
    steady_time_ += frames;
    return p->process(p, &proc);
}

} // namespace hummerlin::host::clap::test
