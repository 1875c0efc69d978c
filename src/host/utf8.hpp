#pragma once
// Strict UTF-8 decoding of text a host hands in or the plug-in hands out: no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequences. Both faces use it.

#include <cstddef>
#include <optional>
#include <string_view>

namespace hummerlin::host {

/// Decodes the code point at `pos` and moves `pos` past it. A malformed sequence gives nothing;
/// `pos` then moves past its first byte only, or past the whole sequence when only its value is
/// wrong (an overlong form, a surrogate, beyond U+10FFFF).
constexpr std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) noexcept {
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < extra) {
        return std::nullopt;
    }
    for (std::size_t k = 0; k < extra; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += extra;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    return cp;
}

constexpr bool is_valid_utf8(std::string_view text) noexcept {
    for (std::size_t pos = 0; pos < text.size();) {
        if (!decode_utf8(text, pos)) {
            return false;
        }
    }
    return true;
}

static_assert(is_valid_utf8("-45 dB") && is_valid_utf8("\xC3\xA9") && is_valid_utf8(""));
static_assert(!is_valid_utf8("\xC0\xAF") && !is_valid_utf8("\xED\xA0\x80") &&
              !is_valid_utf8("\xE2\x82") && !is_valid_utf8("\xF4\x90\x80\x80"));

} // namespace hummerlin::host
