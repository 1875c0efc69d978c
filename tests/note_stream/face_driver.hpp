#pragma once
// One host-side interface over both faces, for what must hold whatever the format: automate a
// parameter, process a mono block, reset, save and load, ask the tail. What the host receives
// comes back as one record, so a test body runs unchanged over both faces.

#include "abi_harness.hpp"

#include "lib/parameter_specs.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hummerlin::abi_test {

enum class HostEventKind { NoteOn, NoteOff, Bend, Other };

struct HostEvent {
    HostEventKind kind = HostEventKind::Other;
    std::uint32_t time = 0;
    int key = -1;
    int velocity = 0;     // 7-bit, as a MIDI receiver gets it
    int bend = 8192;      // 14-bit
    bool as_midi = false; // (CLAP) a MIDI message, not a note event
};

struct BlockResult {
    std::vector<HostEvent> events;
    bool error = false;
    /// CLAP: the plug-in answered "continue if not quiet"; VST3 has no such answer.
    bool may_sleep_when_quiet = true;
    /// VST3: every output channel was flagged silent.
    bool output_flagged_silent = false;
};

class FaceDriver {
public:
    virtual ~FaceDriver() = default;
    virtual const char* name() const = 0;
    virtual bool activate(double rate, std::uint32_t max_block) = 0;
    /// A normalised value the host sends with the next block.
    virtual void automate(lib::ParamIndex p, double normalized) = 0;
    /// One block of `n` mono samples from `in`; `silent` is what a host's silence detection
    /// says of it (VST3 input silence flags).
    virtual BlockResult process(const float* in, std::uint32_t n, bool silent) = 0;
    /// What hosts do on a transport stop and start, or a reset request.
    virtual void reset() = 0;
    virtual std::string save() = 0;
    virtual bool load(const std::string& bytes) = 0;
    virtual std::uint32_t tail() = 0;
    /// Times the plug-in told the host its tail changed (CLAP), or 0.
    virtual int tail_changes() const = 0;
};

inline constexpr std::uint32_t DRIVER_MAX_BLOCK = 8192;

/// A CLAP host that takes `note_dialects` (no note-ports extension when absent).
std::unique_ptr<FaceDriver>
make_clap_driver(std::optional<std::uint32_t> note_dialects = std::nullopt);
std::unique_ptr<FaceDriver> make_vst3_driver();

/// Both faces, for tests that run one body over each.
std::vector<std::unique_ptr<FaceDriver>> both_faces();

} // namespace hummerlin::abi_test
