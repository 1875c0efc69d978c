// Input read from a pipe, where the reader cannot seek and the header's length cannot be
// checked: OGG and W64 streams claim lengths no file has, and CAF cannot be read at all.

#include "render_support.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <ostream>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {
namespace {

// The notes sound from 0.2 to 0.7 s and from 0.9 to 1.4 s, apart from each other and inside the
// 1.6 s clip. The row count in the stream test relies on there being two.
const std::vector<ClipNote> NOTES = {{57, 0.2, 0.5}, {62, 0.9, 0.5}};
constexpr double CLIP_S = 1.6;

// The clip again, in another container.
void convert(const std::string& wav, const std::string& out, int format) {
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file that is not
    // raw for reading.
    SF_INFO in_info{};
    SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &in_info);
    ASSERT_NE(in, nullptr) << sf_strerror(nullptr);
    // A frame holds one sample per channel, so the buffer needs frames times channels, while the
    // read and write calls below count in frames.
    std::vector<float> samples(static_cast<std::size_t>(in_info.frames * in_info.channels));
    sf_readf_float(in, samples.data(), in_info.frames);
    sf_close(in);
    SF_INFO out_info{};
    out_info.samplerate = in_info.samplerate;
    out_info.channels = in_info.channels;
    out_info.format = format;
    SNDFILE* f = sf_open(out.c_str(), SFM_WRITE, &out_info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_float(f, samples.data(), in_info.frames), in_info.frames);
    // Closing finishes the header and flushes the data, so it has to happen before the renderer is
    // given the file.
    sf_close(f);
}

struct StreamCase {
    // Serves as both the file extension and the test name suffix, so it must be unique and made of
    // characters googletest accepts there.
    const char* name;
    int format;
    friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class RenderStream : public ::testing::TestWithParam<StreamCase> {};

// The same notes as from the file, with and without --refine.
TEST_P(RenderStream, GivesTheNotesOfTheFile) {
    TempDir dir;
    const auto wav = dir.file("take.wav");
    write_clip(wav, 44100, 1, NOTES, CLIP_S);
    const auto file = dir.file(std::string("take.") + GetParam().name);
    convert(wav, file, GetParam().format);
    for (const char* mode : {"--quiet", "--refine"}) {
        SCOPED_TRACE(mode);
        // The reference is the converted file and not the WAV: Vorbis is lossy, so only the same
        // bytes read both ways can be expected to give identical notes.
        const auto from_file = run_renderer({file, mode, "--notes", "-"}, dir);
        ASSERT_EQ(from_file.exit_code, 0) << from_file.err;
        const auto streamed = run_renderer({"-", mode, "--notes", "-"}, dir, {file, ""});
        EXPECT_EQ(streamed.exit_code, 0) << streamed.err;
        EXPECT_EQ(streamed.err, "");
        EXPECT_EQ(streamed.out, from_file.out);
        // One header line and two notes. Without this, two equally empty outputs would pass the
        // comparison above.
        EXPECT_EQ(std::count(streamed.out.begin(), streamed.out.end(), '\n'), 1 + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, RenderStream,
                         ::testing::Values(StreamCase{"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                                           StreamCase{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
                                           StreamCase{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RenderStreamInput, AStreamThatYieldsNoAudioIsAnError) {
    TempDir dir;
    const auto wav = dir.file("take.wav");
    write_clip(wav, 44100, 1, NOTES, CLIP_S);
    const auto caf = dir.file("take.caf");
    convert(wav, caf, SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    for (const char* mode : {"--quiet", "--refine"}) {
        SCOPED_TRACE(mode);
        const auto r = run_renderer({"-", mode, "--midi", dir.file("out.mid")}, dir, {caf, ""});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find("no audio could be read"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // Only the two inputs remain, so the failed run left no out.mid behind.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"take.caf", "take.wav"}));
    }
    // A file with no frames at all says so too.
    write_clip(dir.file("empty.wav"), 44100, 1, {}, 0.0);
    // A length of 0.0 s gives zero frames, which reaches the error through a named file instead of
    // a pipe.
    const auto r = run_renderer({dir.file("empty.wav"), "--refine"}, dir);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("holds no audio"), std::string::npos) << r.err;
}

} // namespace
} // namespace hummerlin::tools::testing
