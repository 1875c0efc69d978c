/*
 * Turns meter readings and note numbers into display strings and a bar fraction, with NaN and
 * infinite levels given results of their own.
 */
#include "editor/listening_text.hpp"

#include "lib/param_values.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace hummerlin::editor {
namespace {

constexpr std::array<const char*, 12> NOTE_NAMES = {"C",  "C#", "D",  "D#", "E",  "F",
                                                    "F#", "G",  "G#", "A",  "A#", "B"};

// Nearest integer, halves to even, independent of the floating-point rounding mode a host may
// have left set.
double round_half_even(double x) {
    const double down = std::floor(x);
    const double frac = x - down;
    if (frac > 0.5) {
        return down + 1.0;
    }
    if (frac < 0.5) {
        return down;
    }
    // An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

} // namespace

std::string note_name(std::int32_t note) {
    const std::int64_t n = note;
    // The second wrap keeps the table index in 0..11 for negative notes too: -1 gives 11.
    const auto index = static_cast<std::size_t>(((n % 12) + 12) % 12);
    return std::string(NOTE_NAMES[index]) + std::to_string(n / 12 - 1);
}

std::string level_caption(float level_db) {
    // Negative infinity ends here, while NaN fails the comparison and reaches the next test.
    if (level_db <= -59.5f) {
        return "quiet";
    }
    if (std::isnan(level_db)) {
        return "NaN dB";
    }
    if (std::isinf(level_db)) {
        return "inf dB";
    }
    double rounded = round_half_even(static_cast<double>(level_db));
    if (rounded == 0.0) {
        rounded = 0.0; // no "-0"
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.0f dB", rounded);
    return text;
}

std::optional<float> meter_fill(float level_db) {
    // NaN would pass both clamps below unchanged; infinities clamp to 0 or 1.
    if (std::isnan(level_db)) {
        return std::nullopt;
    }
    const float h = (level_db + 60.0f) / 60.0f;
    return h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
}

std::string pitch_text(float pitch) {
    // The negated comparison also catches NaN.
    if (!(pitch > 0.0f)) {
        return MIDDLE_DOT;
    }
    const std::int32_t n = lib::round_to_i32(pitch);
    // Cents are measured from the nearest note: 59.75 gives note 60 and -25.
    const float offset = (pitch - static_cast<float>(n)) * 100.0f;
    const std::int32_t c = lib::round_to_i32(offset);
    // Widened before negating, as the lowest 32-bit value has no positive counterpart.
    const std::int64_t magnitude = c < 0 ? -static_cast<std::int64_t>(c) : c;
    return note_name(n) + (c < 0 ? " -" : " +") + std::to_string(magnitude) + CENT_SIGN;
}

std::string out_text(std::int32_t note) {
    if (note < 0) {
        return std::string("out  ") + MIDDLE_DOT;
    }
    return "out  " + note_name(note);
}

} // namespace hummerlin::editor
