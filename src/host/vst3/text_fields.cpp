#include "host/vst3/text_fields.hpp"

#include <cstring>

namespace hummerlin::host::vst3 {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

/// Decodes one code point at `pos`, advancing it; malformed input gives U+FFFD and one byte.
char32_t next_code_point(std::string_view s, std::size_t& pos) noexcept {
    const auto lead = static_cast<unsigned char>(s[pos++]);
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
        return REPLACEMENT;
    }
    if (pos + extra > s.size()) {
        return REPLACEMENT;
    }
    for (std::size_t i = 0; i < extra; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            return REPLACEMENT;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    pos += extra;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return REPLACEMENT;
    }
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

void copy_text(Steinberg::char8* field, std::size_t size, std::string_view text) noexcept {
    if (field == nullptr || size == 0) {
        return;
    }
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

void copy_utf16(Steinberg::char16* field, std::size_t size, std::string_view utf8) noexcept {
    if (field == nullptr || size == 0) {
        return;
    }
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = next_code_point(utf8, pos);
        if (cp < 0x10000) {
            if (used + 1 > size - 1) {
                break;
            }
            field[used++] = static_cast<Steinberg::char16>(cp);
        } else {
            if (used + 2 > size - 1) {
                break;
            }
            const char32_t v = cp - 0x10000;
            field[used++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
            field[used++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
        }
    }
    field[used] = 0;
}

std::optional<std::string> utf8_from_utf16(const Steinberg::char16* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < MAX_HOST_TEXT_UNITS; ++i) {
        const char32_t unit = text[i];
        if (unit == 0) {
            return out;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt; // trail without a lead
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char32_t trail = text[i + 1];
            if (trail < 0xDC00 || trail > 0xDFFF) {
                return std::nullopt; // lead without a trail (the terminator included)
            }
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
            ++i;
            continue;
        }
        append_utf8(out, unit);
    }
    return std::nullopt;
}

} // namespace hummerlin::host::vst3
