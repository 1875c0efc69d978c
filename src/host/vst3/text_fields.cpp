/*
 * Converts text between the plugin's strings and the fixed fields of VST3 records. Outgoing text
 * is cut to fit and, given a usable field, terminated; incoming UTF-16 is either decoded
 * completely or refused. Code points are the common step: one side splits them into surrogate
 * pairs, the other joins the pairs and writes UTF-8.
 */
#include "host/vst3/text_fields.hpp"

#include "host/utf8.hpp"

#include <cstring>

namespace hummerlin::host::vst3 {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// The value's range picks one to four bytes, the lead byte taking the top bits and each following
// byte six more. U+20AC takes the three-byte branch and becomes E2 82 AC. Callers must pass a
// valid code point, as surrogates are not checked here.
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
    // The zero test above keeps size - 1 from wrapping. A field of 8 takes at most 7 bytes,
    // leaving the last for the terminator.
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
    // The loop has no step of its own and relies on decode_utf8 to move pos forward, past a bad
    // byte too.
    while (pos < utf8.size()) {
        // Malformed input shows as U+FFFD, one per bad byte.
        const char32_t cp = decode_utf8(utf8, pos).value_or(REPLACEMENT);
        if (cp < 0x10000) {
            if (used + 1 > size - 1) {
                break;
            }
            field[used++] = static_cast<Steinberg::char16>(cp);
        } else {
            // A pair goes in whole or not at all. With a size of 4 and 2 units used, 2 + 2 exceeds
            // 3, so the text ends there and the terminator still fits.
            if (used + 2 > size - 1) {
                break;
            }
            // For U+1F3B5, v is 0xF3B5: its upper bits 0x3C give the lead D83C and its low ten
            // bits 0x3B5 give the trail DFB5.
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
    for (std::size_t i = 0; i < STRING128_UNITS; ++i) {
        const char32_t unit = text[i];
        if (unit == 0) {
            return out;
        }
        // A trail that belongs to a lead is consumed together with it below, so one met here
        // stands alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt; // trail without a lead
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Checked before text[i + 1] is read, which at the last unit would be outside the
            // field.
            if (i + 1 == STRING128_UNITS) {
                return std::nullopt; // the trail would lie past the field
            }
            const char32_t trail = text[i + 1];
            if (trail < 0xDC00 || trail > 0xDFFF) {
                return std::nullopt; // lead without a trail (the terminator included)
            }
            // Reverses the split in copy_utf16: D83C DFB5 gives 0x10000 + 0xF000 + 0x3B5, which is
            // 0x1F3B5. The extra increment then skips the trail.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00));
            ++i;
            continue;
        }
        append_utf8(out, unit);
    }
    // Reached only when all 128 units were read without a terminator; the text decoded so far is
    // dropped.
    return std::nullopt;
}

} // namespace hummerlin::host::vst3
