#pragma once
// A small CLAP host for tests: loads the built plug-in with dlopen and drives it only through
// the ABI (our own declarations), with event lists, streams and host extensions a test can
// shape and inspect.

#include "host/clap/clap_abi_ext.hpp"

#include "host_objects.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hummerlin::host::clap::test {

/// The one window api the gui offers on this platform, and one it must refuse.
#ifdef _WIN32
inline constexpr const char* GUI_API = "win32";
inline constexpr const char* FOREIGN_GUI_API = "x11";
#else
inline constexpr const char* GUI_API = "x11";
inline constexpr const char* FOREIGN_GUI_API = "win32";
#endif

/// The plug-in module, loaded once per test run (entry init called once).
struct ClapModule {
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
    static const ClapModule& get();
};

/// What the host offers and what it has seen.
struct TestHost {
    explicit TestHost(bool offer_timer = true);
    clap_host host{};
    bool offer_timer;
    bool offer_params = true; // read at instance init
    int flush_requests = 0;
    std::vector<std::uint32_t> rescans; // flags of each params rescan, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
    std::vector<clap_id> timers;  // registered and not yet unregistered
    std::vector<int> watched_fds; // likewise
};

/// Core events, filled in the way a host writes them.
clap_event_param_value param_value(clap_id id, double value, std::uint32_t time = 0);
clap_event_param_mod param_mod(clap_id id, double amount, std::uint32_t time = 0);
clap_event_transport transport_at(std::uint32_t time);

/// Frames the length prefix of the CLAP state stream around a document.
std::string framed(std::string_view document);

/// One instance created by the factory, with its extension tables.
class Instance {
public:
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

    bool activate(double rate = 48000.0, std::uint32_t max_frames = 8192);
    double value(clap_id id) const;
    std::string save() const;
    bool load(const std::string& bytes) const;

    /// Processes mono (or any) channels: `in` and `out` hold one pointer per channel.
    clap_process_status process(std::uint32_t frames, std::vector<float*> in,
                                std::vector<float*> out, const InputList* events = nullptr,
                                OutputList* out_events = nullptr,
                                const clap_event_transport* transport = nullptr) const;

private:
    TestHost& host_;
};

std::vector<float> sine(std::size_t n, double freq, double rate, float amp = 0.5f);

// Parameter ids as hosts store them.
inline constexpr clap_id GATE = 3165387;
inline constexpr clap_id SPLIT = 109648666;
inline constexpr clap_id CONF = 3059492;
inline constexpr clap_id SETTLE = 1241715019;
inline constexpr clap_id REL = 112793;
inline constexpr clap_id BASS = 3016415;
inline constexpr clap_id OCTAVE = 1125333424;
inline constexpr clap_id BEND = 3020089;
inline constexpr clap_id THRU = 3559351;

inline constexpr const char* PLUGIN_ID = "com.quillbarrowfern.hummerlin";

} // namespace hummerlin::host::clap::test
