#pragma once
// PluginCore: what both plug-in faces share per instance. It owns the Processor, its lock, the
// output event queue, the processing set-up, the current layout and the processing flag, and
// runs the face-independent steps: activation, reset, buffer preparation, a locked process
// call, state save and load. The faces translate host calls into these and nothing more.
//
// Threads: the main thread calls set_setup/activate/load_state/reset; the audio thread calls
// process_part and drains events(); both may call the const getters at any time.

#include "host/audio_layout.hpp"
#include "host/processor_lock.hpp"
#include "lib/flush_denormals.hpp"
#include "lib/processor.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::host {

enum class ProcessMode : std::uint8_t { Realtime, Buffered, Offline };

struct ProcessSetup {
    float sample_rate = 0.0f;
    std::uint32_t max_block = 0;
    ProcessMode mode = ProcessMode::Realtime;
};

/// The host's view of one block: channel pointer arrays as the host gave them (may be null,
/// and may hold null pointers), and channel counts.
struct HostBuffers {
    const float* const* inputs = nullptr;
    std::uint32_t num_inputs = 0;
    float* const* outputs = nullptr;
    std::uint32_t num_outputs = 0;
};

/// Transport as the host reported it for the block; the processor does not read it.
struct Transport {
    std::optional<double> tempo_bpm;
    std::optional<std::int32_t> time_sig_numerator;
    std::optional<std::int32_t> time_sig_denominator;
    bool playing = false;
    bool recording = false;
    std::optional<std::int64_t> position_samples;
    std::optional<double> position_seconds;
    std::optional<double> position_quarters;
    std::optional<double> bar_start_quarters;
    std::optional<std::int32_t> bar_number;
    std::optional<double> loop_start_quarters;
    std::optional<double> loop_end_quarters;
};

using lib::ScopedFlushDenormals;

class PluginCore {
public:
    /// `reserved_events`: room in the event queue from the start, for a face whose blocks can
    /// grow without an activation; activate() makes room for the set-up's largest block.
    explicit PluginCore(std::size_t reserved_events = 0);

    lib::Processor& processor() noexcept { return processor_; }
    lib::ParameterSet& params() noexcept { return *processor_.params(); }
    const lib::ParameterSet& params() const noexcept { return *processor_.params(); }
    CurrentLayout& layout() noexcept { return layout_; }
    const CurrentLayout& layout() const noexcept { return layout_; }

    void set_setup(const ProcessSetup& setup) noexcept;
    /// The set-up last given, or nothing before the first one.
    std::optional<ProcessSetup> setup() const noexcept;

    /// initialize() with the set-up's sample rate, under the lock. False without a set-up.
    bool activate();
    bool is_active() const noexcept { return active_.load(std::memory_order_acquire); }
    void deactivate() noexcept { active_.store(false, std::memory_order_release); }

    void set_processing(bool processing) noexcept {
        processing_.store(processing, std::memory_order_release);
    }
    bool is_processing() const noexcept { return processing_.load(std::memory_order_acquire); }

    /// reset() under the lock.
    void reset() noexcept;
    /// reset() only if the lock is free at once; false when a call was busy and it was skipped.
    bool try_reset() noexcept;

    /// Prepares the host's buffers for samples [start, start + n) (copy input to output when
    /// they differ, zero outputs without an input) and runs process() under the lock, appending
    /// to events(). A part of 0 samples, or one before activation, does not reach the processor
    /// and counts as normal.
    lib::ProcessResult process_part(const HostBuffers& buffers, std::uint32_t start,
                                    std::uint32_t n) noexcept;

    /// Events appended by process_part and not yet delivered; the face drains them.
    lib::EventQueue& events() noexcept { return events_; }

    void set_last_status(const lib::ProcessResult& r) noexcept;
    /// Tail in samples: the longest a note-off can come after the input falls silent with the
    /// current settings at the set-up's rate (0 before a set-up), or the last process status's
    /// tail when that is longer (0xFFFFFFFF for keep-alive). Any thread.
    std::uint32_t tail_samples() const noexcept;

    void set_transport(const Transport& t) noexcept { transport_ = t; }

    /// The state document, or nothing when it cannot be built.
    std::optional<std::string> save_state() const;
    /// Applies a document; on success re-initialises and resets an instance that has a set-up.
    bool load_state(std::string_view document);

private:
    lib::Processor processor_;
    ProcessorLock lock_;
    lib::EventQueue events_;
    CurrentLayout layout_;
    // Set-up cell: written on the main thread, read by the audio thread; the sample rate, block
    // size and mode travel in one 64-bit word so a reader never sees half of an update.
    std::atomic<std::uint64_t> setup_{0};
    std::atomic<bool> has_setup_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    std::atomic<std::uint32_t> tail_{0};
    Transport transport_; // audio thread only
};

} // namespace hummerlin::host
