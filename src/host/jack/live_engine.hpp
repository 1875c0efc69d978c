#pragma once
// LiveEngine: the JACK client "Hummerlin" around one PluginCore. Its process callback runs the
// processor under the audio-thread rules (no allocation, no lock but the processor's own, no
// I/O) and writes the events to the MIDI port at their frame offsets. Sample-rate and buffer-
// size changes re-initialise and reset the engine as a host's re-activation does. Xruns and a
// server shutdown only set flags; the main loop reads and reports them.
//
// Threads: open/start/connect/stop/close on the main thread; process() on JACK's real-time
// thread; the rate, size, xrun and shutdown callbacks on JACK's other threads.

#include "host/plugin_core.hpp"
#include "hummerlin_version.hpp"

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hummerlin::host::jack {

inline constexpr const char* CLIENT_NAME = PRODUCT_NAME.data();
inline constexpr const char* AUDIO_IN_PORT = "audio_in";
inline constexpr const char* MIDI_OUT_PORT = "midi_out";
inline constexpr const char* AUDIO_OUT_PORT = "audio_out";

class LiveEngine {
public:
    using ProcessFn = int (*)(jack_nframes_t, void*);

    /// Connects to the running server (never starts one) and registers the three ports.
    /// `process` replaces the process callback (tests wrap process() with their probes);
    /// it receives the engine as its argument. Null with a one-line reason when it fails.
    static std::unique_ptr<LiveEngine> open(std::string& error, ProcessFn process = nullptr,
                                            const char* client_name = CLIENT_NAME);
    ~LiveEngine();
    LiveEngine(const LiveEngine&) = delete;
    LiveEngine& operator=(const LiveEngine&) = delete;

    /// The client's name as the server gave it ("Hummerlin", or "Hummerlin-01" when taken).
    std::string client_name() const;
    /// Full name of one of our ports ("Hummerlin:midi_out").
    std::string port_name(const char* short_name) const;
    jack_client_t* client() const noexcept { return client_; }

    lib::ParameterSet& params() noexcept { return core_.params(); }
    PluginCore& core() noexcept { return core_; }

    /// Initialises the engine for the server's rate and period and activates the client.
    bool start(std::string& error);

    /// Connects `pattern`'s matches (audio outputs) to our input; returns their names. Our own
    /// ports are never among them.
    std::vector<std::string> connect_input(const std::string& pattern);
    /// Connects our MIDI output to `pattern`'s matches (MIDI inputs); returns their names.
    std::vector<std::string> connect_midi(const std::string& pattern);

    /// Ends a sounding note (note-off, and the bend centred) in the next cycle, after which
    /// the engine stays silent. Waits up to `timeout` for that cycle to have run; false when
    /// it did not (a server that went away).
    bool stop(std::chrono::milliseconds timeout);

    bool server_gone() const noexcept { return shut_down_.load(std::memory_order_acquire); }
    /// The server's reason for a shutdown (valid once server_gone()).
    std::string shutdown_reason() const;
    std::uint64_t xrun_count() const noexcept { return xruns_.load(std::memory_order_relaxed); }
    /// Engine re-initialisations after a rate or period change, since start().
    std::uint32_t reinit_count() const noexcept { return reinits_.load(std::memory_order_relaxed); }
    std::uint64_t cycle_count() const noexcept { return cycles_.load(std::memory_order_acquire); }

    /// The real-time process callback; `arg` is the engine.
    static int process(jack_nframes_t frames, void* arg) noexcept;

private:
    enum class Phase : std::uint8_t { Running, StopRequested, Stopped };
    static constexpr std::size_t REASON_SIZE = 256;

    explicit LiveEngine(jack_client_t* client);
    void run_cycle(jack_nframes_t frames) noexcept;
    void write_events(void* midi, jack_nframes_t frames) noexcept;
    void reconfigure(float sample_rate, std::uint32_t period);
    std::vector<std::string> connect(const std::string& pattern, const char* type,
                                     const char* our_port, bool ours_is_source);

    static int on_sample_rate(jack_nframes_t rate, void* arg);
    static int on_buffer_size(jack_nframes_t frames, void* arg);
    static int on_xrun(void* arg);
    static void on_shutdown(jack_status_t code, const char* reason, void* arg);

    jack_client_t* client_;
    jack_port_t* audio_in_ = nullptr;
    jack_port_t* midi_out_ = nullptr;
    jack_port_t* audio_out_ = nullptr;
    PluginCore core_;
    bool active_ = false;
    std::atomic<Phase> phase_{Phase::Running};
    std::atomic<std::uint64_t> cycles_{0};
    std::atomic<std::uint64_t> xruns_{0};
    std::atomic<std::uint32_t> reinits_{0};
    std::atomic<bool> shut_down_{false};
    std::array<char, REASON_SIZE> reason_{};
};

} // namespace hummerlin::host::jack
