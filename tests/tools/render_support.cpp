/*
 * Runs a program through the shell and hands back its exit code and output, and makes the WAV
 * clips and reads the note lists that tests compare. A test creates a temporary folder, writes a
 * clip into it, runs the program with that folder as scratch space, then inspects the result and
 * the files left. Captures exist only during a run, so a folder listing afterwards shows just the
 * test's own files and the program's outputs.
 */
#include "render_support.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

namespace hummerlin::tools::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string; it then
    // holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "hummerlin-render-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Within single quotes the shell takes every character literally except the quote itself, which is
// written by closing, adding an escaped quote and reopening: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q(1, '\'');
    for (char c : s) {
        if (c == '\'') {
            q.append("'\\''");
        } else {
            q.push_back(c);
        }
    }
    q.push_back('\'');
    return q;
}

} // namespace

std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as an empty string, which run_program relies on when
    // stdout was redirected elsewhere.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_renderer(const std::vector<std::string>& args, const TempDir& scratch,
                       const RunStreams& streams) {
    return run_program(HUMMERLIN_RENDER_BINARY, args, scratch, streams);
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const TempDir& scratch, const RunStreams& streams) {
    // The captures live in a sub-folder so that tests can list the outputs alone.
    const fs::path capture = scratch.path() / ".capture";
    fs::create_directories(capture);
    std::string command;
    if (!streams.piped_input.empty()) {
        // Going through cat makes standard input a real pipe that cannot seek, which a plain <
        // redirection would not. The pipeline's status is that of its last command, the program.
        command = "cat " + quoted(streams.piped_input) + " | ";
    }
    command.append(quoted(program));
    for (const auto& a : args) {
        command.append(" ").append(quoted(a));
    }
    if (!streams.stdout_to.empty()) {
        // Left unquoted because it is shell syntax, such as >&-, and not a file name.
        command.append(" ").append(streams.stdout_to);
    } else {
        command.append(" >").append(quoted((capture / "out").string()));
    }
    command.append(" 2>").append(quoted((capture / "err").string()));
    const int status = std::system(command.c_str());
    RunResult r;
    // -1 lies outside the 0 to 255 of real exit codes, so a shell that did not exit normally
    // matches no expected code.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file((capture / "out").string());
    r.err = read_file((capture / "err").string());
    // Must follow both reads above, and must precede the return so that entries() does not list
    // the capture folder.
    fs::remove_all(capture);
    return r;
}

void write_clip(const std::string& path, int sample_rate, int channels,
                const std::vector<ClipNote>& notes, double length_s) {
    const auto frames = static_cast<std::size_t>(std::lround(length_s * sample_rate));
    std::vector<double> tone(frames, 0.0);
    constexpr double EDGE_S = 0.01;
    for (const auto& n : notes) {
        // Equal temperament around note 69 at 440 Hz: note 57 is twelve semitones lower, giving
        // 220 Hz.
        const double f0 = 440.0 * std::pow(2.0, (n.note - 69) / 12.0);
        const auto first = static_cast<std::size_t>(std::lround(n.start_s * sample_rate));
        const auto count = static_cast<std::size_t>(std::lround(n.length_s * sample_rate));
        for (std::size_t i = 0; i < count && first + i < frames; ++i) {
            const double t = static_cast<double>(i) / sample_rate;
            // Ramps up over the first 10 ms and down over the last: 5 ms in, the factor is 0.5.
            const double edge = std::min({1.0, t / EDGE_S, (n.length_s - t) / EDGE_S});
            double s = 0.0;
            for (int k = 1; k <= 6; ++k) {
                s += std::sin(2.0 * std::numbers::pi * k * f0 * t) / k;
            }
            // Six harmonics at 1/k sum to at most 2.45, so the 0.25 keeps peaks under 0.62, within
            // write_wav's range. Assigning means a later note replaces an earlier one where they
            // overlap.
            tone[first + i] = 0.25 * edge * s;
        }
    }
    write_wav(path, sample_rate, channels, tone);
}

void write_wav(const std::string& path, int sample_rate, int channels,
               const std::vector<double>& tone) {
    const std::size_t frames = tone.size();
    std::vector<short> pcm(frames * static_cast<std::size_t>(channels), 0);
    for (std::size_t i = 0; i < frames; ++i) {
        // Full scale maps to 32767 either way; samples beyond -1..1 would not fit a short.
        const auto v = static_cast<short>(std::lround(tone[i] * 32767.0));
        pcm[i * channels] = v;
        if (channels >= 2) {
            pcm[i * channels + 1] = static_cast<short>(v / 2);
        }
    }
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_short(f, pcm.data(), static_cast<sf_count_t>(frames)),
              static_cast<sf_count_t>(frames));
    sf_close(f);
}

std::vector<CsvNote> read_notes_csv(const std::string& path, std::string* header) {
    // The first line is always taken as the header, so a missing or empty file gives no notes and
    // no failure here.
    std::istringstream in(read_file(path));
    std::string line;
    std::getline(in, line);
    if (header != nullptr) {
        *header = line;
    }
    std::vector<CsvNote> notes;
    while (std::getline(in, line)) {
        CsvNote n{};
        char c1 = 0, c2 = 0, c3 = 0;
        std::istringstream row(line);
        row >> n.onset_s >> c1 >> n.offset_s >> c2 >> n.note >> c3 >> n.velocity;
        EXPECT_TRUE(row && c1 == ',' && c2 == ',' && c3 == ',') << "bad CSV row: " << line;
        notes.push_back(n);
    }
    return notes;
}

} // namespace hummerlin::tools::testing
