#pragma once
// Helpers for running the built hummerlin-render binary on generated clips.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hummerlin::tools::testing {

/// A folder under the system's temp dir, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> entries() const; // names of the files in it, sorted

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

/// Where a run's standard streams come from and go to, beyond the default capture.
struct RunStreams {
    std::string piped_input; // a file sent through a pipe as standard input, when not empty
    std::string stdout_to;   // a shell redirection for stdout (">/dev/full", ">&-"), when not empty
};

/// Runs the renderer with `args`, capturing stdout and stderr (through files in `scratch`).
RunResult run_renderer(const std::vector<std::string>& args, const TempDir& scratch,
                       const RunStreams& streams = {});

/// As run_renderer(), for any program.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const TempDir& scratch, const RunStreams& streams = {});

/// One hummed note of a generated clip.
struct ClipNote {
    int note;
    double start_s;
    double length_s;
};

/// Writes a 16-bit WAV of harmonic tones with soft edges at `notes`. With two channels the
/// right channel carries the tone at half level; with more, the tone goes to the first two
/// channels and the rest stay silent.
void write_clip(const std::string& path, int sample_rate, int channels,
                const std::vector<ClipNote>& notes, double length_s);

/// Writes `tone` (-1..1) as a 16-bit WAV, laid out over `channels` as write_clip does.
void write_wav(const std::string& path, int sample_rate, int channels,
               const std::vector<double>& tone);

struct CsvNote {
    double onset_s;
    double offset_s;
    int note;
    int velocity;
};

/// Reads a --notes file; fails the current test on a malformed line.
std::vector<CsvNote> read_notes_csv(const std::string& path, std::string* header = nullptr);

std::string read_file(const std::string& path);

} // namespace hummerlin::tools::testing
