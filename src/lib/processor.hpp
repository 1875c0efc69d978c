#pragma once
// Processor: one per plug-in instance. Owns the pitch trackers (the default method's and the
// "Fast response" one's, per range), the decimator that feeds them at rates above 50 kHz, the
// hop being gathered and the MIDI output state; shares the ParameterSet and the MeterState. The
// host layer serialises initialize(), reset() and process() with its own lock, so these fields
// need none.

#include "dsp/fast_tracker.hpp"
#include "dsp/half_band_decimator.hpp"
#include "dsp/pitch_tracker.hpp"
#include "lib/meter_state.hpp"
#include "lib/midi_out_event.hpp"
#include "lib/parameter_set.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace hummerlin::lib {

/// The main bus of one block: `num_channels` (>= 1) channels of `num_samples` floats, processed
/// in place (the buffers hold the input on entry and the output on return).
struct AudioBlock {
    float* const* channels = nullptr;
    std::uint32_t num_channels = 0;
    std::uint32_t num_samples = 0;
};

enum class ProcessStatus : std::uint8_t { Normal, Tail, KeepAlive, Error };

struct ProcessResult {
    ProcessStatus status = ProcessStatus::Normal;
    std::uint32_t tail_samples = 0;
};

inline constexpr float BEND_EPSILON = 5e-4f;

/// ms -> hops: round half away from zero, saturate, at least 2, at most `ceiling`.
std::uint32_t hops_from_ms(float ms, float ms_per_hop, std::uint32_t ceiling) noexcept;

/// Pitch-bend position of `pitch` (shifted by `octave` octaves) relative to `note`, limited to
/// 0..1.
float bend_value(float pitch, std::int32_t octave, std::int32_t note) noexcept;

/// The most events one process() call over `block` samples appends, what each face reserves
/// for its queue at activation: the block start's answers to a pending note-off, a method or
/// range switch, bend turned off and an octave change (4 at most: a note ends, or a bend is
/// centred and the note moves with its bend), then at most four per hop it completes (a
/// note-off with its bend centred, a bend and a note-on). Hops complete at most once per
/// MIN_HOP_SIZE samples, one more for the hop the block carries in.
constexpr std::size_t max_events(std::uint32_t block) noexcept {
    return 4 + 4 * (std::size_t{block} / dsp::MIN_HOP_SIZE + 1);
}

/// What end_all() appends at most: the note-off and the centred bend.
inline constexpr std::size_t END_ALL_EVENTS = 2;

/// Samples from the input falling silent to the last note-off a release of `release_hops`
/// can send: the hop that still holds the last voiced sample, then the release window. A hop
/// is HOP_SIZE analysed samples of 2^`stages` host samples each (`stages` halvings of the
/// rate); a tail too long for 32 bits is the longest finite one.
constexpr std::uint32_t tail_in_host_samples(std::uint64_t analysed,
                                             std::uint32_t stages) noexcept {
    constexpr std::uint64_t LONGEST = 0xFFFFFFFEu; // all ones would mean "for ever"
    if (stages >= 32 || analysed > LONGEST || (analysed << stages) > LONGEST) {
        return static_cast<std::uint32_t>(LONGEST);
    }
    return static_cast<std::uint32_t>(analysed << stages);
}

constexpr std::uint32_t note_tail_samples(std::uint32_t release_hops,
                                          std::uint32_t stages = 0) noexcept {
    return tail_in_host_samples((std::uint64_t{release_hops} + 1) * dsp::HOP_SIZE, stages);
}

/// The same for the fast method's hops of `hop_size` analysed samples, which also go on hearing
/// a sound for `hearing_delay` analysed samples after it stopped.
constexpr std::uint32_t fast_note_tail_samples(std::uint32_t release_hops, std::size_t hop_size,
                                               std::size_t hearing_delay,
                                               std::uint32_t stages = 0) noexcept {
    return tail_in_host_samples(
        (std::uint64_t{release_hops} + 1) * hop_size + std::uint64_t{hearing_delay}, stages);
}

/// The same for the settings in `params` at `sample_rate`: what hosts that put quiet plug-ins
/// to sleep are told to keep processing for.
std::uint32_t note_tail_samples(const ParameterSet& params, float sample_rate) noexcept;

/// The trackers of a Processor and the decimator that feeds them, built for one sample rate:
/// the trackers run at the decimator's output rate.
struct TrackerPair {
    std::optional<dsp::PitchTracker> melody;
    std::optional<dsp::PitchTracker> bass;
    std::optional<dsp::FastTracker> fast_melody;
    std::optional<dsp::FastTracker> fast_bass;
    std::optional<dsp::HalfBandDecimator> decimator;
};

/// What one analysed hop measured, as handed to a hop observer.
struct HopObservation {
    std::uint32_t timing = 0; // index in the block of the sample that completed the hop
    dsp::TrackerMode mode = dsp::TrackerMode::Melody;
    float level_db = -120.0f;
    float pitch = 0.0f; // fractional MIDI note before the octave shift, 0 when none
    float confidence = 0.0f;
};

/// Called on the audio thread after every hop's decisions went out, so it must be as
/// real-time safe as the caller needs. Offline tools use it to keep the whole trace.
using HopObserver = void (*)(void* context, const HopObservation& hop);

class Processor {
public:
    Processor();

    /// Builds the trackers and the decimator for `sample_rate`: all the allocation an initialize
    /// needs, so a caller can do it before taking the processor's lock.
    static TrackerPair build_trackers(float sample_rate);

    const std::shared_ptr<ParameterSet>& params() const noexcept { return params_; }
    const std::shared_ptr<MeterState>& meter() const noexcept { return meter_; }

    void initialize(float sample_rate);
    /// initialize() with trackers built beforehand; `fresh` is left holding the replaced ones,
    /// to be released after the lock. Allocates nothing.
    void initialize(TrackerPair& fresh) noexcept;
    void reset() noexcept;
    /// Normal status while no note is owed to the host; while a note sounds or its note-off is
    /// pending, a tail (so a host never puts the plug-in to sleep with a note hanging).
    ProcessResult process(const AudioBlock& block, EventQueue& out) noexcept;
    /// Ends what the synth still plays, as every program does when it stops (a file's end, a
    /// stop, a reset, a mode switch): the sounding note's note-off and, with the bend away from
    /// the centre, the centred bend, at `timing` in the block.
    void end_all(std::uint32_t timing, EventQueue& out);

    /// Observes every analysed hop from now on (nullptr: none). Survives initialize().
    /// Watching changes nothing in the output.
    void set_hop_observer(HopObserver observer, void* context) noexcept {
        hop_observer_ = observer;
        hop_observer_context_ = context;
    }

    // Read-only views for tests and diagnostics.
    std::int32_t sounding_note() const noexcept { return sounding_note_; }
    float last_bend() const noexcept { return last_bend_; }
    dsp::TrackerMode active_mode() const noexcept { return active_mode_; }
    /// Whether the "Fast response" method is the one running.
    bool active_fast() const noexcept { return active_fast_; }
    std::size_t hop_fill() const noexcept { return hop_fill_; }
    bool pending_note_off() const noexcept { return pending_note_off_; }
    /// Whether the last block's audio was left as it came in (pass-through on, or nothing to
    /// run yet), rather than silenced.
    bool passed_audio() const noexcept { return passed_audio_; }
    const dsp::PitchTracker* tracker(dsp::TrackerMode mode) const noexcept;
    /// Halvings of the host rate before the analysis (0 at 50 kHz and below, or before the
    /// first initialize): a hop spans HOP_SIZE << decimation_stages() host samples.
    std::uint32_t decimation_stages() const noexcept {
        return decimator_ ? decimator_->stages() : 0;
    }
    const dsp::FastTracker* fast_tracker(dsp::TrackerMode mode) const noexcept;

private:
    // Block-start answers to what hops cannot settle: settings changed while a note sounds.
    void switch_method(dsp::TrackerMode mode, bool fast, EventQueue& out);
    void move_octave(std::int32_t octave, bool bend, float pitch, EventQueue& out);
    /// Steps 4 on of process() with the running method's tracker.
    template <class Tracker>
    ProcessResult run(Tracker& tracker, const AudioBlock& block, EventQueue& out) noexcept;

    dsp::TrackerNotes tracker_notes_;
    std::optional<dsp::PitchTracker> melody_tracker_;
    std::optional<dsp::PitchTracker> bass_tracker_;
    std::optional<dsp::FastTracker> fast_melody_tracker_;
    std::optional<dsp::FastTracker> fast_bass_tracker_;
    std::optional<dsp::HalfBandDecimator> decimator_;
    std::shared_ptr<ParameterSet> params_;
    std::shared_ptr<MeterState> meter_;
    std::array<float, dsp::HOP_SIZE> hop_buffer_{}; // analysed (decimated) samples
    std::size_t hop_fill_ = 0;
    std::int32_t sounding_note_ = -1;
    // The tracker's note and the velocity behind sounding_note_, to move it to another octave.
    std::uint8_t sounding_tracker_note_ = 0;
    float sounding_velocity_ = 0.0f;
    float last_bend_ = BEND_CENTRE; // as the synth last heard it
    dsp::TrackerMode active_mode_ = dsp::TrackerMode::Melody;
    bool active_fast_ = false;
    std::int32_t active_octave_ = 0; // the shift sounding_note_ was sent with
    bool pending_note_off_ = false;
    bool passed_audio_ = true;
    HopObserver hop_observer_ = nullptr;
    void* hop_observer_context_ = nullptr;
};

} // namespace hummerlin::lib
