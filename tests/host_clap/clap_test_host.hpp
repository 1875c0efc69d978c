#pragma once
// The host a test hands to a CLAP plug-in: every host extension the plug-in asks for, with
// settings a test chooses before the instance is initialised and records of what the plug-in
// asked. The plug-in calls some of them from its audio thread or its editor's thread, so
// those counts are atomic; the recorded lists are only touched on the main thread.

#include "host/clap/clap_abi.hpp"
#include "host/clap/clap_abi_ext.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace hummerlin::host::clap::test {

class TestHost {
public:
    explicit TestHost(bool offer_timer = true,
                      std::optional<std::uint32_t> note_dialects = std::nullopt);
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    clap_host host{};

    // Settings, read by the plug-in when an instance is initialised.
    bool offer_timer;
    bool offer_params = true;
    /// The note dialects the host takes; no note-ports extension when absent.
    std::optional<std::uint32_t> note_dialects;

    // Asked from any thread.
    std::atomic<int> flush_requests{0};
    std::atomic<int> process_requests{0};
    std::atomic<int> callback_requests{0};
    std::atomic<int> tail_changes{0};

    // Asked on the main thread.
    std::vector<std::uint32_t> rescans; // flags of each params rescan, in order
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
    std::vector<clap_id> timers;  // registered and not yet unregistered
    std::vector<int> watched_fds; // likewise
};

} // namespace hummerlin::host::clap::test
