#pragma once
// One CLAP plug-in instance as a host holds it: made by a factory (the loaded module's or the
// linked-in entry's), with its extension tables, and the calls tests make of it. Failures a
// test cannot go on from (no factory, no instance) throw; the plug-in's answers are returned.

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_abi_ext.hpp"

#include "clap_test_host.hpp"
#include "clap_test_objects.hpp"

#include "audio_buffers.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::host::clap::test {

inline constexpr const char* PLUGIN_ID = "com.quillbarrowfern.hummerlin";

/// Frames the length prefix of the CLAP state stream around a document.
std::string framed(std::string_view document);

class Instance {
public:
    /// Created by `factory` in `host`, and initialised when `init` is set.
    Instance(TestHost& host, const clap_plugin_factory* factory, bool init = true);
    /// Likewise, in a host of its own with the default settings.
    explicit Instance(const clap_plugin_factory* factory);
    /// Created by the built module's factory (ClapModule, hummerlin_test_clap_module).
    explicit Instance(TestHost& host, bool init = true);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const clap_plugin* p = nullptr;
    const clap_plugin_params* params = nullptr;
    const clap_plugin_state* state = nullptr;
    const clap_plugin_gui* gui = nullptr;
    const clap_plugin_audio_ports* audio_ports = nullptr;
    const clap_plugin_audio_ports_config* ports_config = nullptr;
    const clap_plugin_tail* tail = nullptr;

    TestHost& host() const noexcept { return host_; }

    /// Activates and starts processing.
    bool activate(double rate = 48000.0, std::uint32_t max_frames = 8192);
    /// The parameter's value; throws when the plug-in refuses to tell it.
    double value(clap_id id) const;
    /// The saved bytes (length prefix included); false when the plug-in refused.
    bool save(std::string& out) const;
    /// Likewise; throws when the plug-in refuses.
    std::string save() const;
    /// Loads `bytes`, handing the plug-in at most `chunk` bytes per read call.
    bool load(std::string_view bytes, std::size_t chunk = SIZE_MAX) const;

    /// One block over one input and one output bus: `in` and `out` hold a pointer per channel.
    clap_process_status process(std::uint32_t frames, std::vector<float*> in,
                                std::vector<float*> out, const InputList* events = nullptr,
                                OutputList* out_events = nullptr,
                                const clap_event_transport* transport = nullptr);
    /// One block over `n` frames of `buffers`, which allocates nothing on the host's side.
    clap_process_status process(tests::AudioBuffers& buffers, std::uint32_t n,
                                const InputList* events, OutputList* out_events,
                                const clap_event_transport* transport = nullptr);

private:
    void create(const clap_plugin_factory* factory, bool init);
    clap_process_status process(std::uint32_t frames, float** in, float** out,
                                std::uint32_t channels_in, std::uint32_t channels_out,
                                const InputList* events, OutputList* out_events,
                                const clap_event_transport* transport);

    std::unique_ptr<TestHost> own_host_;
    TestHost& host_;
    std::int64_t steady_time_ = 0; // frames processed so far, as a host's sample clock
};

} // namespace hummerlin::host::clap::test
