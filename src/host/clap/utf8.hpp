/*
 * Walks the text one sequence at a time: the lead byte sets the length and the smallest code point
 * allowed, the continuation bytes fill in the rest, and the finished code point is range-checked.
 * Empty text is valid.
 */
#pragma once
// Strict UTF-8 check for text a host hands in: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences.

#include <cstddef>
#include <string_view>

namespace hummerlin::host::clap {

constexpr bool is_valid_utf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so the inner loop stays inside the text.
        if (text.size() - i < len) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // A value below min was encoded with more bytes than it needs.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

static_assert(is_valid_utf8("-45 dB") && is_valid_utf8("\xC3\xA9"));
// C0 AF decodes to 0x2F, below 0x80; ED A0 80 gives the surrogate 0xD800; E2 82 lacks its third
// byte.
static_assert(!is_valid_utf8("\xC0\xAF") && !is_valid_utf8("\xED\xA0\x80") &&
              !is_valid_utf8("\xE2\x82"));

} // namespace hummerlin::host::clap
