/*
 * Brings up a private JACK server, joins a player and a recorder to it, then starts hummerlin-live
 * with options that wire it between the two. The order matters: the clients need a running server,
 * and the program's arguments need their port names. A failed step adds a test failure and returns
 * with the program still null, so a test checks that pointer before using it. The free functions
 * prepare a clip for the player and count reports in the program's output.
 */
#include "live_session.hpp"

#include "tools/render/audio_file_reader.hpp"

#include <filesystem>

namespace hummerlin::tests::live {

std::vector<float> clip_samples(const std::string& path) {
    std::string error;
    auto reader = tools::AudioFileReader::open(path, error);
    std::vector<float> samples;
    if (!reader) {
        ADD_FAILURE() << error;
        return samples;
    }
    float block[1024];
    float* channels[1] = {block};
    // The last block may be short, so only the n samples just read are appended; a count of 0 ends
    // the loop.
    while (const std::uint32_t n = reader->read(channels, 1024, error)) {
        samples.insert(samples.end(), block, block + n);
    }
    return samples;
}

LiveSession::LiveSession(tools::testing::TempDir& dir, std::vector<std::string> extra_args,
                         bool with_window, int rate)
    : server(rate), config_home((dir.path() / "config").string()) {
    std::string why;
    if (!server.running(why)) {
        ADD_FAILURE() << why;
        return;
    }
    player = std::make_unique<Player>("hl-player");
    recorder = std::make_unique<Recorder>("hl-recorder", *player);
    if (!player->ok() || !recorder->ok()) {
        ADD_FAILURE() << "the test clients cannot join the server";
        return;
    }
    std::vector<std::string> args = {"--connect-input", player->port(), "--connect-midi",
                                     recorder->port()};
    if (!with_window) {
        args.push_back("--no-gui");
    }
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::filesystem::create_directories(config_home);
    program = std::make_unique<ChildProgram>(
        HUMMERLIN_LIVE_BINARY, args,
        std::vector<std::string>{"XDG_CONFIG_HOME=" + config_home,
                                 "JACK_DEFAULT_SERVER=" + server.name()},
        dir.file("live"));
}

bool LiveSession::wait_connected(int timeout_ms) {
    if (!program) {
        return false;
    }
    jack_client_t* c = player->client();
    return wait_for(
        [&] {
            // Looked up again on each try, through the player's client; null means that the port
            // is not on the server.
            jack_port_t* out = jack_port_by_name(c, player->port().c_str());
            jack_port_t* in = jack_port_by_name(c, recorder->port().c_str());
            return out != nullptr && in != nullptr && jack_port_connected(out) > 0 &&
                   jack_port_connected(in) > 0;
        },
        timeout_ms);
}

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    // The search resumes behind the whole match, so matches never overlap: "aa" is found once in
    // "aaa". The needle must not be empty, or the position would not advance.
    for (auto pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + needle.size())) {
        ++n;
    }
    return n;
}

} // namespace hummerlin::tests::live
