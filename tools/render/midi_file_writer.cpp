/*
 * Builds the whole file in memory as a string of bytes. The track is put together first, because
 * its chunk header has to state its length in bytes, and the headers are written in front of it
 * afterwards. Each event is rounded to an absolute tick before the difference is taken, so
 * rounding errors do not add up along the track.
 */
#include "tools/render/midi_file_writer.hpp"

#include "lib/midi_bytes.hpp"

#include <algorithm>
#include <cmath>

namespace hummerlin::tools {
namespace {

// A delta time is at most 28 bits in a file; longer pauses would need filler events and
// would take more than three days of audio.
constexpr std::uint64_t MAX_DELTA = 0x0FFFFFFF;

void put_u16(std::string& out, std::uint32_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, v >> 16);
    put_u16(out, v & 0xFFFF);
}

// Seven bits go into each byte, highest group first, with the top bit set on every byte but the
// last: 480 is 3 * 128 + 96 and becomes 83 60 in hex. Zero still gives one byte, and the limit to
// MAX_DELTA keeps the groups within the four that fit.
void put_variable_length(std::string& out, std::uint64_t value) {
    auto v = static_cast<std::uint32_t>(std::min(value, MAX_DELTA));
    char bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (count > 1) {
        out += static_cast<char>(bytes[--count] | 0x80);
    }
    out += bytes[0];
}

void put_bytes(std::string& out, std::initializer_list<std::uint32_t> bytes) {
    for (auto b : bytes) {
        out += static_cast<char>(b & 0xFF);
    }
}

void put_event(std::string& track, const lib::MidiOutEvent& e) {
    for (const std::uint8_t b : lib::midi_bytes(e)) {
        track += static_cast<char>(b);
    }
}

} // namespace

std::uint64_t tick_of(std::uint64_t sample, double sample_rate) noexcept {
    const double ticks = static_cast<double>(sample) / sample_rate * 2.0 * TICKS_PER_QUARTER;
    return static_cast<std::uint64_t>(std::round(ticks)); // never negative, halves away
}

std::string build_midi_file(const Rendering& rendering) {
    std::string track;
    // A delta of zero, then the tempo event with its three data bytes: 500000 is 0x07A120, so 07
    // A1 20 follow, as put_bytes keeps the low eight bits of each value.
    put_bytes(track, {0x00, 0xFF, 0x51, 0x03});
    put_bytes(track, {MICROSECONDS_PER_QUARTER >> 16, MICROSECONDS_PER_QUARTER >> 8,
                      MICROSECONDS_PER_QUARTER});

    std::uint64_t now = 0;
    for (const auto& [sample, e] : rendering.events) {
        // The ticks are unsigned, so a sample earlier than the last one would make the difference
        // wrap; it is held at the current tick instead.
        const std::uint64_t tick = std::max(now, tick_of(sample, rendering.sample_rate));
        put_variable_length(track, tick - now);
        put_event(track, e);
        now = tick;
    }
    const std::uint64_t end = std::max(now, tick_of(rendering.total_frames, rendering.sample_rate));
    put_variable_length(track, end - now);
    put_bytes(track, {0xFF, 0x2F, 0x00});

    std::string file = "MThd";
    put_u32(file, 6);
    put_u16(file, 0); // format 0: a single track
    put_u16(file, 1);
    put_u16(file, TICKS_PER_QUARTER);
    file += "MTrk";
    put_u32(file, static_cast<std::uint32_t>(track.size()));
    file += track;
    return file;
}

} // namespace hummerlin::tools
