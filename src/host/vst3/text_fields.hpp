#pragma once
// Copying our texts into the fixed-size fields of VST3 records: 8-bit fields byte for byte,
// UTF-16 fields converted from UTF-8, both cut to the field size less one and terminated, and
// host UTF-16 text decoded back to UTF-8 with unpaired surrogates refused.

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::host::vst3 {

/// Copies at most size - 1 bytes of `text` and a terminator; nothing when size is 0.
void copy_text(Steinberg::char8* field, std::size_t size, std::string_view text) noexcept;

/// UTF-8 -> UTF-16, at most size - 1 code units (a surrogate pair is never split) and a
/// terminator. Bytes that are not valid UTF-8 become U+FFFD.
void copy_utf16(Steinberg::char16* field, std::size_t size, std::string_view utf8) noexcept;

/// Code units of a String128 field, its terminator included.
inline constexpr std::size_t STRING128_UNITS = 128;

/// Terminated UTF-16 from a host's String128 -> UTF-8. Nothing for a null pointer, an unpaired
/// surrogate, or a text without a terminator within the field: a broken host may leave it
/// unterminated, and no unit past the field is ever read.
std::optional<std::string> utf8_from_utf16(const Steinberg::char16* text);

} // namespace hummerlin::host::vst3
