#pragma once
// One run of the hummerlin-live binary on a private server, wired to a player and a recorder,
// with its settings in a folder of the test's own.

#include "jack_test_server.hpp"
#include "render_support.hpp"
#include "test_clients.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace hummerlin::tests::live {

/// Mono float samples of a generated clip, read as the renderer reads them.
std::vector<float> clip_samples(const std::string& path);

/// Player, recorder and hummerlin-live (--no-gui unless `with_window`) connected to them, on a
/// server running at `rate`.
struct LiveSession {
    explicit LiveSession(tools::testing::TempDir& dir, std::vector<std::string> extra_args = {},
                         bool with_window = false, int rate = 48000);

    /// True once hummerlin-live's ports are connected to the player and the recorder.
    bool wait_connected(int timeout_ms = 10000);

    JackTestServer server;
    std::unique_ptr<Player> player;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<ChildProgram> program;
    std::string config_home;
};

/// Occurrences of `needle` in `text`.
std::size_t count_of(const std::string& text, const std::string& needle);

} // namespace hummerlin::tests::live
