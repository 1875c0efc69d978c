#pragma once
// Reads any file libsndfile understands, block by block, into the channel layout the processor
// is run with: mono stays mono, stereo stays stereo, anything wider is averaged to mono.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hummerlin::tools {

class AudioFileReader {
public:
    /// Opens `path`, or returns nothing and a one-line reason in `error`.
    static std::unique_ptr<AudioFileReader> open(const std::string& path, std::string& error);

    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    double sample_rate() const noexcept { return sample_rate_; }
    std::uint32_t file_channels() const noexcept { return file_channels_; }
    std::uint32_t layout_channels() const noexcept { return file_channels_ == 2 ? 2 : 1; }
    /// The length the file's header claims, for progress only: 0 for a stream (a pipe), whose
    /// header cannot be checked against anything. Never size a buffer from it.
    std::uint64_t frames() const noexcept { return frames_; }
    bool seekable() const noexcept { return seekable_; }

    /// Reads up to `max_frames` frames into `layout_channels()` planar buffers. Returns the
    /// number read (0 at the end); on a read error returns 0 and sets `error`.
    std::uint32_t read(float* const* channels, std::uint32_t max_frames, std::string& error);

private:
    AudioFileReader(void* file, double sample_rate, std::uint32_t channels, std::uint64_t frames,
                    bool seekable);

    void* file_; // SNDFILE*, kept out of this header
    double sample_rate_;
    std::uint32_t file_channels_;
    std::uint64_t frames_;
    bool seekable_;
    std::vector<float> interleaved_;
};

} // namespace hummerlin::tools
