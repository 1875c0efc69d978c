/*
 * Runs a signal-processing core as a JACK client: audio arrives on one port, passes through the
 * core, and leaves as audio on a second port and as MIDI on a third. The order is open(), which
 * registers ports and callbacks, then start(), which configures the core and activates the client;
 * from then on JACK drives the work one period at a time. The thread calling stop() and the
 * process callback share an atomic phase and a cycle counter, so the callback is never made to
 * wait. The destructor ends the client.
 */
#include "tools/live/live_engine.hpp"

#include "lib/midi_bytes.hpp"
#include "tools/live/jack_ports.hpp"

#include <jack/midiport.h>

#include <algorithm>
#include <thread>

namespace hummerlin::tools::live {
namespace {

// A block appends at most a pending note-off plus four events per completed hop; this covers
// periods up to 32768 frames with room for the closing bend.
constexpr std::size_t RESERVED_EVENTS = 1 + 4 * (32768 / dsp::MIN_HOP_SIZE + 1) + 1;

} // namespace

LiveEngine::LiveEngine(jack_client_t* client) : client_(client), core_(RESERVED_EVENTS) {}

// The engine takes the client over as soon as it is constructed, so the later failure paths simply
// return null and let the destructor close the client, along with any ports already registered.
// Each of them fills `error` first.
std::unique_ptr<LiveEngine> LiveEngine::open(std::string& error, ProcessFn process,
                                             const char* client_name) {
    jack_client_t* client = open_client(client_name, error);
    if (client == nullptr) {
        return nullptr;
    }
    std::unique_ptr<LiveEngine> engine(new LiveEngine(client));
    LiveEngine* self = engine.get();
    self->audio_in_ =
        jack_port_register(client, AUDIO_IN_PORT, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    self->midi_out_ =
        jack_port_register(client, MIDI_OUT_PORT, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    self->audio_out_ =
        jack_port_register(client, AUDIO_OUT_PORT, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (self->audio_in_ == nullptr || self->midi_out_ == nullptr || self->audio_out_ == nullptr) {
        error = "cannot register the JACK ports";
        return nullptr;
    }
    // JACK accepts callbacks only while a client is inactive, so this has to happen before
    // start(). They keep the raw `self` pointer, which stays valid when the unique_ptr is moved
    // because the engine itself stays put on the heap. A caller's `process` replaces the built-in
    // one and receives the same engine pointer as its argument.
    if (jack_set_process_callback(client, process != nullptr ? process : &LiveEngine::process,
                                  self) != 0 ||
        jack_set_sample_rate_callback(client, &LiveEngine::on_sample_rate, self) != 0 ||
        jack_set_buffer_size_callback(client, &LiveEngine::on_buffer_size, self) != 0 ||
        jack_set_xrun_callback(client, &LiveEngine::on_xrun, self) != 0) {
        error = "cannot set the JACK callbacks";
        return nullptr;
    }
    jack_on_info_shutdown(client, &LiveEngine::on_shutdown, self);
    return engine;
}

LiveEngine::~LiveEngine() {
    // Deactivating first ends the process calls while the core still exists, since members are
    // destroyed after this body. With the server gone nobody is left to answer that request, but
    // the client handle still has to be closed.
    if (active_ && !server_gone()) {
        jack_deactivate(client_);
    }
    jack_client_close(client_);
}

// Asks JACK instead of repeating the requested name, because JACK can assign a different one when
// the name is already in use. Port names built from the requested name would then point at another
// client.
std::string LiveEngine::client_name() const {
    const char* name = jack_get_client_name(client_);
    return name != nullptr ? name : CLIENT_NAME;
}

std::string LiveEngine::port_name(const char* short_name) const {
    return client_name() + ":" + short_name;
}

// The core must be fully prepared before jack_activate(), because JACK may run the process
// callback before that call returns. `active_` is set only on success, which keeps stop() and the
// destructor from acting on a client that never ran.
bool LiveEngine::start(std::string& error) {
    core_.set_setup({static_cast<float>(jack_get_sample_rate(client_)),
                     jack_get_buffer_size(client_), host::ProcessMode::Realtime});
    core_.activate();
    core_.reset();
    if (jack_activate(client_) != 0) {
        error = "cannot activate the JACK client";
        return false;
    }
    active_ = true;
    return true;
}

std::vector<std::string> LiveEngine::connect_input(const std::string& pattern) {
    return connect(pattern, JACK_DEFAULT_AUDIO_TYPE, AUDIO_IN_PORT, /*ours_is_source=*/false);
}

std::vector<std::string> LiveEngine::connect_midi(const std::string& pattern) {
    return connect(pattern, JACK_DEFAULT_MIDI_TYPE, MIDI_OUT_PORT, /*ours_is_source=*/true);
}

// Connects every matching port and returns the names of those now linked; an empty result means
// nothing matched or no connection succeeded. A port that was linked already (EEXIST) counts as
// done, so repeated or overlapping patterns do no harm.
std::vector<std::string> LiveEngine::connect(const std::string& pattern, const char* type,
                                             const char* our_port, bool ours_is_source) {
    std::vector<std::string> done;
    const std::string ours = port_name(our_port);
    // The other side needs the opposite direction: our audio input is fed by ports that are
    // outputs, and our MIDI output feeds ports that are inputs. jack_connect() also takes the
    // source first, hence the swap below.
    const unsigned long direction = ours_is_source ? JackPortIsInput : JackPortIsOutput;
    for (const std::string& other : find_ports(client_, pattern, type, direction)) {
        // Our own output into our own input (".*" matches it too) would be a feedback loop.
        if (jack_port_t* port = jack_port_by_name(client_, other.c_str());
            port == nullptr || jack_port_is_mine(client_, port) != 0) {
            continue;
        }
        const std::string& source = ours_is_source ? ours : other;
        const std::string& target = ours_is_source ? other : ours;
        const int r = jack_connect(client_, source.c_str(), target.c_str());
        if (r == 0 || r == EEXIST) {
            done.push_back(other);
        }
    }
    return done;
}

// Asks the process callback to finish and waits for it, polling every millisecond. Returns false
// when the timeout passes or the server goes away first, and true at once if the client was never
// activated. The client stays active; only the destructor deactivates it.
bool LiveEngine::stop(std::chrono::milliseconds timeout) {
    if (!active_) {
        return true;
    }
    phase_.store(Phase::StopRequested, std::memory_order_release);
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The closing cycle marks itself Stopped; one more cycle start shows it has finished and
    // its MIDI has gone downstream.
    std::uint64_t after = 0;
    while (std::chrono::steady_clock::now() < until && !server_gone()) {
        if (phase_.load(std::memory_order_acquire) == Phase::Stopped) {
            // Zero stands for "Stopped not seen yet"; it cannot clash with a real target because
            // the counter plus one is at least 1.
            if (after == 0) {
                after = cycles_.load(std::memory_order_acquire) + 1;
            } else if (cycles_.load(std::memory_order_acquire) >= after) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Meaningful once `shut_down_` has been seen set, as on_shutdown() finishes the text before it
// releases that flag.
std::string LiveEngine::shutdown_reason() const {
    return std::string(reason_.data());
}

int LiveEngine::process(jack_nframes_t frames, void* arg) noexcept {
    static_cast<LiveEngine*>(arg)->run_cycle(frames);
    return 0;
}

// One period of work on JACK's real-time thread, so nothing here may block. The MIDI buffer is
// cleared on every path, as JACK requires before writing; otherwise events from an earlier period
// could be sent again.
void LiveEngine::run_cycle(jack_nframes_t frames) noexcept {
    host::ScopedFlushDenormals ftz;
    const auto* in = static_cast<const float*>(jack_port_get_buffer(audio_in_, frames));
    auto* out = static_cast<float*>(jack_port_get_buffer(audio_out_, frames));
    void* midi = jack_port_get_buffer(midi_out_, frames);
    jack_midi_clear_buffer(midi);

    // The phase is read once, so a stop() arriving mid-cycle takes effect in the next cycle and
    // never splits this one between two behaviours.
    const Phase phase = phase_.load(std::memory_order_acquire);
    if (phase == Phase::Stopped || !core_.is_active()) {
        // JACK does not clear output buffers, so an idle cycle has to write the silence itself.
        std::fill(out, out + frames, 0.0f);
    } else {
        host::HostBuffers buffers{&in, 1, &out, 1};
        if (phase == Phase::StopRequested) {
            // A reset ends the sounding note at the start of the block; silence keeps a new
            // one from starting.
            core_.reset();
            buffers.inputs = nullptr;
        }
        core_.process_part(buffers, 0, frames);
        // Pitch bend is channel state that a note-off does not undo, so a synth would stay detuned
        // after the program leaves. The value 0.5 is the middle of the range, meaning no bend.
        if (phase == Phase::StopRequested && params()[lib::ParamIndex::Bend].value_b()) {
            lib::MidiOutEvent centre;
            centre.kind = lib::MidiEventKind::PitchBend;
            centre.value = 0.5f;
            core_.events().push(centre);
        }
        write_events(midi, frames);
        // Stored only after write_events(), so whoever sees Stopped knows that the closing MIDI is
        // already in the port buffer.
        if (phase == Phase::StopRequested) {
            phase_.store(Phase::Stopped, std::memory_order_release);
        }
    }
    // Silent cycles count too, which lets stop() see progress after the phase has become Stopped.
    cycles_.fetch_add(1, std::memory_order_acq_rel);
}

void LiveEngine::write_events(void* midi, jack_nframes_t frames) noexcept {
    lib::EventQueue& events = core_.events();
    for (const lib::MidiOutEvent& e : events) {
        const auto m = lib::midi_bytes(e);
        // JACK refuses an event time outside the period, so late ones move to the last frame: with
        // 256 frames, a timing of 300 becomes 255. The zero check keeps `frames - 1` from wrapping
        // around.
        const jack_nframes_t at = frames == 0 ? 0 : std::min<jack_nframes_t>(e.timing, frames - 1);
        // A full port buffer drops the event; there is nothing to retry with.
        jack_midi_event_write(midi, at, m.data(), m.size());
    }
    // Without this the next cycle would send the same events again.
    events.clear();
}

// Prepares the core again for a new rate or period, in the same order as start(). The early return
// matters because a needless reset would cut off a sounding note.
void LiveEngine::reconfigure(float sample_rate, std::uint32_t period) {
    const auto current = core_.setup();
    if (!current || (current->sample_rate == sample_rate && current->max_block == period)) {
        return; // before start(), or the values it was initialised with
    }
    core_.set_setup({sample_rate, period, host::ProcessMode::Realtime});
    core_.activate();
    core_.reset();
    reinits_.fetch_add(1, std::memory_order_relaxed);
}

// JACK reports only the rate, so the period comes from the current setup. Before start() there is
// no setup, and the 0 passed instead is never used because reconfigure() returns first.
// on_buffer_size() mirrors this.
int LiveEngine::on_sample_rate(jack_nframes_t rate, void* arg) {
    auto* self = static_cast<LiveEngine*>(arg);
    const auto current = self->core_.setup();
    self->reconfigure(static_cast<float>(rate), current ? current->max_block : 0);
    return 0;
}

int LiveEngine::on_buffer_size(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<LiveEngine*>(arg);
    const auto current = self->core_.setup();
    self->reconfigure(current ? current->sample_rate : 0.0f, frames);
    return 0;
}

int LiveEngine::on_xrun(void* arg) {
    static_cast<LiveEngine*>(arg)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void LiveEngine::on_shutdown(jack_status_t, const char* reason, void* arg) {
    // May run on the real-time thread: copy by hand, set the flag, nothing else.
    auto* self = static_cast<LiveEngine*>(arg);
    std::size_t i = 0;
    // Stops one short of REASON_SIZE to leave room for the terminator, so a long reason is cut. A
    // null reason gives an empty string.
    for (; reason != nullptr && reason[i] != '\0' && i + 1 < REASON_SIZE; ++i) {
        self->reason_[i] = reason[i];
    }
    self->reason_[i] = '\0';
    self->shut_down_.store(true, std::memory_order_release);
}

} // namespace hummerlin::tools::live
