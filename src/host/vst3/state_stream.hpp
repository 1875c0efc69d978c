#pragma once
// Moving the state document through a host IBStream: the document in one write, and reading
// back from the stream's position to its end, in chunks, the buffer growing only as bytes
// actually arrive (a stream may claim any size).

#include "pluginterfaces/base/ibstream.h"

#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::host::vst3 {

/// True when the whole document went out in one write.
bool write_document(Steinberg::IBStream& stream, std::string_view document) noexcept;

/// The bytes from the current position to the end: tell, seek to the end, seek back, read.
/// Nothing when a call fails, the end lies before the position, the size exceeds
/// MAX_STATE_BYTES, or the stream delivers fewer bytes than its size.
std::optional<std::string> read_to_end(Steinberg::IBStream& stream);

} // namespace hummerlin::host::vst3
