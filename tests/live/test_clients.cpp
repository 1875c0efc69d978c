/*
 * Plays audio into a JACK graph from a known frame and records the MIDI that comes back on the
 * same frame count. Player's process callback advances a clock each period, and Recorder's
 * callback reads it to stamp events, so Player must run first within a period. The test thread
 * steers and observes the callbacks through atomics, while pair_notes later turns the stamped
 * events into notes.
 */
#include "test_clients.hpp"

#include <jack/midiport.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace hummerlin::tests::live {

Player::Player(const char* name) {
    jack_status_t status{};
    client_ = jack_client_open(name, JackNoStartServer, &status);
    if (client_ == nullptr) {
        return;
    }
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    // Both callbacks are set before activation, as JACK requires; a failure at either later step
    // closes the client and leaves it null, which ok() reports.
    jack_set_process_callback(client_, &Player::process, this);
    jack_set_buffer_size_callback(client_, &Player::on_buffer_size, this);
    if (out_ == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Player::~Player() {
    if (client_ != nullptr) {
        jack_client_close(client_);
    }
}

std::string Player::port() const {
    return std::string(jack_get_client_name(client_)) + ":out";
}

void Player::load(std::vector<float> samples, bool loop) {
    samples_ = std::move(samples);
    loop_ = loop;
    position_ = 0;
}

int Player::on_buffer_size(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<Player*>(arg);
    // Only a waiting player is armed: a resize to the same size while idle or playing fails the
    // exchange and changes nothing.
    int waiting = WAITING_FOR_SIZE;
    if (frames == self->arm_size_.load()) {
        self->state_.compare_exchange_strong(waiting, ARMED);
    }
    return 0;
}

int Player::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<Player*>(arg);
    auto* out = static_cast<float*>(jack_port_get_buffer(self->out_, frames));
    std::fill(out, out + frames, 0.0f);
    // Adds the previous period's length, not this one's, so a resize keeps the count right:
    // periods of 256, 256 and 512 frames start at 0, 256 and 512, and the next at 1024.
    const std::uint64_t now =
        self->periods_.load() == 0 ? 0 : self->clock_.load() + self->last_frames_;
    self->clock_.store(now, std::memory_order_release);
    self->last_frames_ = frames;
    self->periods_.fetch_add(1);
    if (self->stalls_.load() > 0) {
        self->stalls_.fetch_sub(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    int state = self->state_.load();
    if (state == ARMED) {
        // Stored before the state becomes PLAYING, so a thread that sees started() also reads this
        // run's start frame.
        self->start_frame_.store(now);
        self->position_ = 0;
        state = PLAYING;
        self->state_.store(PLAYING);
    }
    // Without samples the state stays PLAYING and the output silent; going on would index an empty
    // vector when looping.
    if (state != PLAYING || self->samples_.empty()) {
        return 0;
    }
    for (jack_nframes_t i = 0; i < frames; ++i) {
        // The end is noticed on the first frame past it: 512 samples in periods of 256 reach DONE
        // in the third period.
        if (self->position_ >= self->samples_.size()) {
            if (!self->loop_) {
                self->state_.store(DONE);
                break;
            }
            self->position_ = 0;
        }
        out[i] = self->samples_[self->position_++];
    }
    return 0;
}

// Storage is sized to CAPACITY here so the real-time callback need not grow it; once 16384 events
// are in, later ones are dropped.
Recorder::Recorder(const char* name, const Player& clock) : clock_(clock), storage_(CAPACITY) {
    jack_status_t status{};
    client_ = jack_client_open(name, JackNoStartServer, &status);
    if (client_ == nullptr) {
        return;
    }
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Recorder::process, this);
    if (in_ == nullptr || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Recorder::~Recorder() {
    if (client_ != nullptr) {
        jack_client_close(client_);
    }
}

std::string Recorder::port() const {
    return std::string(jack_get_client_name(client_)) + ":in";
}

int Recorder::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<Recorder*>(arg);
    void* buffer = jack_port_get_buffer(self->in_, frames);
    const std::uint64_t cycle = self->clock_.cycle_start();
    const std::uint32_t n = jack_midi_get_event_count(buffer);
    std::size_t count = self->count_.load(std::memory_order_relaxed);
    for (std::uint32_t i = 0; i < n && count < CAPACITY; ++i) {
        jack_midi_event_t e{};
        if (jack_midi_event_get(&e, buffer, i) != 0) {
            continue;
        }
        RecordedEvent& r = self->storage_[count++];
        r.frame = cycle + e.time;
        r.size = std::min<std::size_t>(e.size, 3);
        std::copy(e.buffer, e.buffer + r.size, r.bytes.begin());
    }
    // Publishes the slots filled above; the acquire load in events() then sees them complete.
    self->count_.store(count, std::memory_order_release);
    return 0;
}

std::vector<RecordedEvent> Recorder::events() const {
    const std::size_t n = count_.load(std::memory_order_acquire);
    return {storage_.begin(), storage_.begin() + static_cast<std::ptrdiff_t>(n)};
}

bool is_note_on(const RecordedEvent& e) {
    return e.size == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0;
}

bool is_note_off(const RecordedEvent& e) {
    return e.size == 3 &&
           ((e.bytes[0] & 0xF0) == 0x80 || ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] == 0));
}

// Follows one open note at a time, so a note-off for another key is ignored. With start 900, key
// 60 on at frame 1000 and off at 1480 gives onset 100 and offset 580.
std::vector<RecordedNote> pair_notes(const std::vector<RecordedEvent>& events,
                                     std::uint64_t start) {
    std::vector<RecordedNote> notes;
    std::optional<RecordedNote> open;
    for (const RecordedEvent& e : events) {
        const auto at = static_cast<std::int64_t>(e.frame) - static_cast<std::int64_t>(start);
        if (is_note_on(e)) {
            if (open) {
                notes.push_back(*open); // left open: offset stays -1
            }
            open = RecordedNote{at, -1, e.bytes[1], e.bytes[2]};
        } else if (is_note_off(e) && open && open->note == e.bytes[1]) {
            open->offset = at;
            notes.push_back(*open);
            open.reset();
        }
    }
    if (open) {
        notes.push_back(*open);
    }
    return notes;
}

} // namespace hummerlin::tests::live
