/*
 * Carries the state document between memory and a host stream. Saving is a single write that must
 * be accepted whole; loading measures the remaining length by seeking, then reads that many bytes
 * in chunks. Either the complete data is reported or a failure, never a partial document.
 */
#include "host/vst3/state_stream.hpp"

#include "host/state_document.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace hummerlin::host::vst3 {

using namespace Steinberg;

namespace {

constexpr std::size_t READ_CHUNK = 4096;

} // namespace

bool write_document(IBStream& stream, std::string_view document) noexcept {
    // The stream counts in int32, so a larger size would be changed by the cast below.
    if (document.size() > static_cast<std::size_t>(std::numeric_limits<int32>::max())) {
        return false;
    }
    const auto size = static_cast<int32>(document.size());
    int32 written = 0;
    // The interface takes a mutable pointer but only reads through it.
    void* bytes = const_cast<char*>(document.data());
    return stream.write(bytes, size, &written) == kResultOk && written == size;
}

std::optional<std::string> read_to_end(IBStream& stream) {
    int64 position = 0;
    int64 end = 0;
    if (stream.tell(&position) != kResultOk ||
        stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk) {
        return std::nullopt;
    }
    int64 back = 0;
    // The position is restored before reading, and an end before it is refused because the
    // unsigned subtraction below would wrap to a huge length.
    if (stream.seek(position, IBStream::kIBSeekSet, &back) != kResultOk || end < position) {
        return std::nullopt;
    }
    const std::uint64_t wanted =
        static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(position);
    if (wanted > MAX_STATE_BYTES) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, READ_CHUNK> chunk{};
    while (bytes.size() < wanted) {
        // The last request shrinks to what is left: 10000 bytes are asked for as 4096, 4096 and
        // 1808.
        const auto ask =
            static_cast<int32>(std::min<std::uint64_t>(READ_CHUNK, wanted - bytes.size()));
        int32 got = 0;
        if (stream.read(chunk.data(), ask, &got) != kResultOk || got <= 0) {
            return std::nullopt; // the stream ended or failed before its announced end
        }
        // A stream may report more than was asked for; the cap keeps the append inside the chunk
        // and the total within the wanted length.
        bytes.append(chunk.data(), static_cast<std::size_t>(std::min(got, ask)));
    }
    return bytes;
}

} // namespace hummerlin::host::vst3
