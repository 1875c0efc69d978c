#pragma once
// The other end of hummerlin-live in the tests: a player client that sends audio into its
// input from a known frame, and a recorder client that keeps the MIDI it sends with the
// server's frame times. Two clients, so the graph runs player -> Hummerlin -> recorder
// within one period.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace hummerlin::tests::live {

class Player {
public:
    /// Null-safe: check ok(). `samples` play once from the start frame (or loop).
    explicit Player(const char* name);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    bool ok() const noexcept { return client_ != nullptr; }
    std::string port() const;
    jack_client_t* client() const noexcept { return client_; }

    /// Sets what to play; call before arming.
    void load(std::vector<float> samples, bool loop);
    /// Starts playing in the next period.
    void play_now() { state_.store(ARMED); }
    /// Starts playing in the first period after the buffer size becomes `frames`.
    void play_after_resize_to(jack_nframes_t frames) {
        arm_size_.store(frames);
        state_.store(WAITING_FOR_SIZE);
    }
    /// Makes each of the next `count` periods overrun the server's deadline (an xrun each).
    void stall(int count) { stalls_.store(count); }
    /// How many of those stalls are still to come.
    int stalls_left() const noexcept { return stalls_.load(); }
    bool started() const noexcept { return state_.load() >= PLAYING; }
    bool finished() const noexcept { return state_.load() == DONE; }
    /// Frames this client has run through before the current period: the tests' clock. The
    /// server's own frame time is an estimate from the wall clock, re-synced after an xrun.
    std::uint64_t cycle_start() const noexcept { return clock_.load(std::memory_order_acquire); }
    /// The clock at the first sample played.
    std::uint64_t start_frame() const noexcept { return start_frame_.load(); }
    std::uint64_t periods() const noexcept { return periods_.load(); }

private:
    enum : int { IDLE, WAITING_FOR_SIZE, ARMED, PLAYING, DONE };
    static int process(jack_nframes_t frames, void* arg);
    static int on_buffer_size(jack_nframes_t frames, void* arg);

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::vector<float> samples_;
    bool loop_ = false;
    std::size_t position_ = 0;
    std::atomic<int> state_{IDLE};
    std::atomic<jack_nframes_t> arm_size_{0};
    std::atomic<std::uint64_t> start_frame_{0};
    std::atomic<std::uint64_t> periods_{0};
    std::atomic<std::uint64_t> clock_{0};
    std::atomic<int> stalls_{0};
    jack_nframes_t last_frames_ = 0;
};

struct RecordedEvent {
    std::uint64_t frame = 0; // server frame time
    std::array<std::uint8_t, 3> bytes{};
    std::size_t size = 0;
};

/// A note paired from note-on and note-off, frames relative to a start.
struct RecordedNote {
    std::int64_t onset = 0;
    std::int64_t offset = -1; // -1: never ended
    int note = 0;
    int velocity = 0;
};

class Recorder {
public:
    /// Events are timed on `clock`'s frames; it runs before us in every period.
    Recorder(const char* name, const Player& clock);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    bool ok() const noexcept { return client_ != nullptr; }
    std::string port() const;

    /// The events so far, in arrival order.
    std::vector<RecordedEvent> events() const;
    std::size_t count() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    static constexpr std::size_t CAPACITY = 1 << 14;
    static int process(jack_nframes_t frames, void* arg);

    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    const Player& clock_;
    std::vector<RecordedEvent> storage_;
    std::atomic<std::size_t> count_{0};
};

/// Notes from note-on/note-off messages, onset and offset relative to `start`.
std::vector<RecordedNote> pair_notes(const std::vector<RecordedEvent>& events, std::uint64_t start);

bool is_note_on(const RecordedEvent& e);
bool is_note_off(const RecordedEvent& e);

} // namespace hummerlin::tests::live
