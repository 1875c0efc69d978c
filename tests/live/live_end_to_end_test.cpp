// hummerlin-live on a real JACK2 server: a player sends a clip into its input, a recorder
// keeps the MIDI it sends, and the notes must be the renderer's for the same file and block
// size, note for note, at 48 kHz and at 96 kHz (where the engine decimates what it hears), with
// either method ("fast" off and on). The engine is re-initialised by two buffer-size changes
// just before the clip starts, so the clip meets it as the renderer's fresh engine meets the
// file.
#include "live_session.hpp"

#include <jack/jack.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ostream>

namespace hummerlin::tests::live {
namespace {

using tools::testing::ClipNote;
using tools::testing::TempDir;

struct LiveRun {
    int rate;
    bool fast; // "Fast response"
    friend void PrintTo(const LiveRun& r, std::ostream* os) {
        *os << r.rate << " Hz, " << (r.fast ? "Fast response" : "default method");
    }
};

class LiveEndToEnd : public ::testing::TestWithParam<LiveRun> {};

TEST_P(LiveEndToEnd, NotesEqualTheRenderersForTheSameFileAndBlockSize) {
    const int rate = GetParam().rate;
    const auto hz = static_cast<double>(rate);
    const bool fast = GetParam().fast;
    const std::vector<std::string> settings = {"--set", fast ? "fast=on" : "fast=off"};
    TempDir dir;
    const std::string clip = dir.file("melody.wav");
    const std::vector<ClipNote> melody = {
        {60, 0.30, 0.50}, {64, 1.00, 0.40}, {67, 1.60, 0.60}, {62, 2.45, 0.35}, {57, 3.05, 0.50}};
    tools::testing::write_clip(clip, rate, 1, melody, 4.2);
    const std::string csv = dir.file("expected.csv");
    std::vector<std::string> render_args = {clip, "--notes", csv, "--block", "256", "--quiet"};
    render_args.insert(render_args.end(), settings.begin(), settings.end());
    const auto rendered = tools::testing::run_renderer(render_args, dir);
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    const auto expected = tools::testing::read_notes_csv(csv);
    ASSERT_EQ(expected.size(), melody.size()) << "the clip is meant to give one note per tone";

    // A take JACK reports an xrun in has lost periods to the machine's load, not to the
    // program: hummerlin-live's MIDI for a period the server skipped never reaches the recorder.
    // Such a take compares nothing, so it is taken again; only a clean take is judged.
    std::vector<RecordedNote> notes;
    std::string err;
    bool clean = false;
    for (int attempt = 0; attempt < 4 && !clean; ++attempt) {
        LiveSession s(dir, settings, false, rate);
        ASSERT_TRUE(s.program);
        ASSERT_TRUE(s.wait_connected()) << s.program->err();
        s.player->load(clip_samples(clip), false);
        s.player->play_after_resize_to(256);
        ASSERT_EQ(jack_set_buffer_size(s.player->client(), 512), 0);
        const std::uint64_t before = s.player->periods();
        ASSERT_TRUE(wait_for([&] { return s.player->periods() > before + 4; }, 5000));
        ASSERT_EQ(jack_set_buffer_size(s.player->client(), 256), 0);
        ASSERT_TRUE(wait_for([&] { return s.player->finished(); }, 20000));
        // The last note-off follows the clip's end by the detector's release. Not asserted:
        // what arrived is judged below.
        wait_for(
            [&] {
                const auto so_far = pair_notes(s.recorder->events(), s.player->start_frame());
                return so_far.size() >= expected.size() && so_far.back().offset >= 0;
            },
            5000);

        s.program->signal(SIGTERM);
        EXPECT_EQ(s.program->wait(5000), 0) << s.program->err();
        err = s.program->err();
        notes = pair_notes(s.recorder->events(), s.player->start_frame());
        clean = err.find("xrun") == std::string::npos;
        if (!clean) {
            std::printf("[ RETAKE   ] take %d had an xrun\n", attempt + 1);
        }
    }
    ASSERT_TRUE(clean) << "every take had an xrun: the machine is too loaded to judge one\n" << err;

    ASSERT_EQ(notes.size(), expected.size()) << err;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE("note " + std::to_string(i));
        EXPECT_EQ(notes[i].note, expected[i].note);
        EXPECT_EQ(notes[i].velocity, expected[i].velocity);
        EXPECT_EQ(notes[i].onset, std::llround(expected[i].onset_s * hz));
        EXPECT_EQ(notes[i].offset, std::llround(expected[i].offset_s * hz));
    }

    // From a tone's first sample at the input port to its note-on at the output port.
    std::string each;
    double sum_ms = 0.0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const double start = std::round(melody[i].start_s * hz);
        const double ms = (static_cast<double>(notes[i].onset) - start) / hz * 1000.0;
        sum_ms += ms;
        char text[32];
        std::snprintf(text, sizeof text, "%s%.2f", i == 0 ? "" : ", ", ms);
        each += text;
    }
    std::printf("[ LATENCY  ] tone start at the input port to note-on at the output port, "
                "%d Hz / 256 frames, %s: %s ms (mean %.2f ms)\n",
                rate, fast ? "Fast response" : "default method", each.c_str(),
                sum_ms / static_cast<double>(notes.size()));
    RecordProperty("latency_ms", std::to_string(sum_ms / static_cast<double>(notes.size())));
}

INSTANTIATE_TEST_SUITE_P(Runs, LiveEndToEnd,
                         ::testing::Values(LiveRun{48000, false}, LiveRun{96000, false},
                                           LiveRun{48000, true}, LiveRun{96000, true}),
                         [](const ::testing::TestParamInfo<LiveRun>& p) {
                             return std::to_string(p.param.rate) + "Hz" +
                                    (p.param.fast ? "FastResponse" : "Default");
                         });

} // namespace
} // namespace hummerlin::tests::live
