/*
 * Reads audio through libsndfile and delivers it as separate float channels. open() checks the
 * file and builds a reader that owns the handle until its destructor closes it; each read() then
 * continues where the last one stopped. Mono and stereo keep their channels, and wider files are
 * mixed down to one.
 */
#include "tools/render/audio_file_reader.hpp"

#include <sndfile.h>

#include <algorithm>

namespace hummerlin::tools {
namespace {

SNDFILE* handle(void* file) {
    return static_cast<SNDFILE*>(file);
}

// libsndfile's messages are meant for one line; make sure of it.
std::string one_line(const char* message) {
    std::string text = message != nullptr ? message : "unknown error";
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path,
                                                       std::string& error) {
    // libsndfile expects the format field to be 0 when opening for reading, hence the zeroed
    // struct.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // There is no handle to ask after a failed open; a null one gives the error of that last
        // attempt.
        error = "cannot read '" + path + "': " + one_line(sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        // No reader owns the handle yet, so it is closed here.
        sf_close(file);
        error = "cannot read '" + path + "': no audio channels or no sample rate";
        return nullptr;
    }
    // Read from a pipe, some formats claim the longest length there is.
    const bool seekable = info.seekable != 0;
    const auto frames = seekable && info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    return std::unique_ptr<AudioFileReader>(
        new AudioFileReader(file, static_cast<double>(info.samplerate),
                            static_cast<std::uint32_t>(info.channels), frames, seekable));
}

AudioFileReader::AudioFileReader(void* file, double sample_rate, std::uint32_t channels,
                                 std::uint64_t frames, bool seekable)
    : file_(file), sample_rate_(sample_rate), file_channels_(channels), frames_(frames),
      seekable_(seekable) {}

AudioFileReader::~AudioFileReader() {
    sf_close(handle(file_));
}

std::uint32_t AudioFileReader::read(float* const* channels, std::uint32_t max_frames,
                                    std::string& error) {
    const std::size_t width = file_channels_;
    interleaved_.resize(static_cast<std::size_t>(max_frames) * width);
    // Counts frames, not samples, which is why the buffer holds max_frames times the channel
    // count.
    const sf_count_t got = sf_readf_float(handle(file_), interleaved_.data(), max_frames);
    if (got <= 0) {
        // At a normal end error is left untouched, which is how the caller tells the end from a
        // failure.
        if (sf_error(handle(file_)) != SF_ERR_NO_ERROR) {
            error = "error while reading the input: " + one_line(sf_strerror(handle(file_)));
        }
        return 0;
    }
    const auto n = static_cast<std::uint32_t>(got);
    if (width <= 2) {
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < width; ++c) {
                channels[c][i] = interleaved_[i * width + c];
            }
        }
    } else {
        // The mean cannot exceed the loudest channel: four channels at 0.4, 0, 0 and 0 give 0.1.
        // Only channels[0] is written here.
        const float scale = 1.0f / static_cast<float>(width);
        for (std::uint32_t i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < width; ++c) {
                sum += interleaved_[i * width + c];
            }
            channels[0][i] = sum * scale;
        }
    }
    return n;
}

} // namespace hummerlin::tools
