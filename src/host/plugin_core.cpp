#include "host/plugin_core.hpp"

#include "host/state_document.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <span>

namespace hummerlin::host {
namespace {

// Set-up word: sample rate bits (32) | max block (30) | mode (2).
constexpr std::uint32_t MAX_BLOCK_FIELD = (1u << 30) - 1;

std::uint64_t pack_setup(const ProcessSetup& s) noexcept {
    const std::uint64_t rate = std::bit_cast<std::uint32_t>(s.sample_rate);
    const std::uint64_t block = std::min(s.max_block, MAX_BLOCK_FIELD);
    return (rate << 32) | (block << 2) | static_cast<std::uint64_t>(s.mode);
}

ProcessSetup unpack_setup(std::uint64_t v) noexcept {
    ProcessSetup s;
    s.sample_rate = std::bit_cast<float>(static_cast<std::uint32_t>(v >> 32));
    s.max_block = static_cast<std::uint32_t>((v >> 2) & MAX_BLOCK_FIELD);
    s.mode = static_cast<ProcessMode>(v & 3u);
    return s;
}

// Output channels the processor does not get (beyond the layout, or after a channel the host
// left without memory) would carry the dry voice or whatever the host left in them; they are
// silenced. Runs after the processed channels took their input, so an extra output that aliases
// an input loses nothing; one that aliases a processed channel keeps the processed samples.
void silence_uncovered(const HostBuffers& buffers, std::span<float* const> processed,
                       std::uint32_t start, std::uint32_t n) noexcept {
    if (buffers.outputs == nullptr) {
        return;
    }
    for (std::uint32_t ch = static_cast<std::uint32_t>(processed.size()); ch < buffers.num_outputs;
         ++ch) {
        float* out = buffers.outputs[ch];
        if (out == nullptr) {
            continue;
        }
        out += start;
        if (std::find(processed.begin(), processed.end(), out) == processed.end()) {
            std::fill(out, out + n, 0.0f);
        }
    }
}

} // namespace

PluginCore::PluginCore(std::size_t reserved_events) : events_(reserved_events) {}

void PluginCore::set_setup(const ProcessSetup& setup) noexcept {
    setup_.store(pack_setup(setup), std::memory_order_release);
    has_setup_.store(true, std::memory_order_release);
}

std::optional<ProcessSetup> PluginCore::setup() const noexcept {
    if (!has_setup_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return unpack_setup(setup_.load(std::memory_order_acquire));
}

bool PluginCore::activate() {
    const auto s = setup();
    if (!s) {
        return false;
    }
    // The trackers are built (and the old ones released) outside the lock, so an audio thread
    // that wants the processor meanwhile waits only for the swap.
    lib::TrackerPair trackers = lib::Processor::build_trackers(s->sample_rate);
    // Room for everything a block of the largest size appends, so processing never allocates.
    events_.reserve(lib::max_events(s->max_block));
    {
        const std::lock_guard guard(lock_);
        processor_.initialize(trackers);
    }
    active_.store(true, std::memory_order_release);
    return true;
}

void PluginCore::reset() noexcept {
    ScopedFlushDenormals ftz;
    const std::lock_guard guard(lock_);
    processor_.reset();
}

bool PluginCore::try_reset() noexcept {
    ScopedFlushDenormals ftz;
    if (!lock_.try_lock()) {
        return false;
    }
    processor_.reset();
    lock_.unlock();
    return true;
}

lib::ProcessResult PluginCore::process_part(const HostBuffers& buffers, std::uint32_t start,
                                            std::uint32_t n) noexcept {
    if (n == 0 || !is_active()) {
        return {};
    }
    const std::uint32_t wanted = layout_.get().channels;
    float* channels[2] = {nullptr, nullptr};
    std::uint32_t count = 0;
    for (std::uint32_t ch = 0; ch < wanted && buffers.outputs && ch < buffers.num_outputs; ++ch) {
        float* out = buffers.outputs[ch];
        if (out == nullptr) {
            break; // a host that hands no memory for a channel gets the channels before it
        }
        out += start;
        const float* in =
            (buffers.inputs && ch < buffers.num_inputs) ? buffers.inputs[ch] : nullptr;
        if (in == nullptr) {
            std::fill(out, out + n, 0.0f);
        } else if (in + start != out) {
            std::memmove(out, in + start, sizeof(float) * n);
        }
        channels[count++] = out;
    }
    silence_uncovered(buffers, {channels, count}, start, n);
    if (count == 0) {
        return {}; // nothing to process into
    }
    const lib::AudioBlock block{channels, count, n};
    const std::lock_guard guard(lock_);
    return processor_.process(block, events_);
}

void PluginCore::set_last_status(const lib::ProcessResult& r) noexcept {
    std::uint32_t tail = 0;
    switch (r.status) {
    case lib::ProcessStatus::Tail:
        tail = r.tail_samples;
        break;
    case lib::ProcessStatus::KeepAlive:
        tail = 0xFFFFFFFFu;
        break;
    case lib::ProcessStatus::Normal:
    case lib::ProcessStatus::Error:
        break;
    }
    tail_.store(tail, std::memory_order_relaxed);
}

std::uint32_t PluginCore::tail_samples() const noexcept {
    const std::uint32_t status_tail = tail_.load(std::memory_order_relaxed);
    const auto s = setup();
    if (!s) {
        return status_tail;
    }
    return std::max(status_tail, lib::note_tail_samples(params(), s->sample_rate));
}

std::optional<std::string> PluginCore::save_state() const {
    return build_state_document(params());
}

bool PluginCore::load_state(std::string_view document) {
    if (!apply_state_document(params(), document)) {
        return false;
    }
    if (const auto s = setup()) {
        lib::TrackerPair trackers = lib::Processor::build_trackers(s->sample_rate);
        ScopedFlushDenormals ftz;
        const std::lock_guard guard(lock_);
        processor_.initialize(trackers);
        processor_.reset();
    }
    return true;
}

} // namespace hummerlin::host
