#include "lib/param_values.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hummerlin::lib {
namespace {

double limit01(double x) noexcept {
    if (!(x > 0.0)) {
        return 0.0; // also NaN
    }
    return x < 1.0 ? x : 1.0;
}

// The step as displayed: rounded to 6 decimals, so 0.01f counts as 0.01.
double display_step(const ParamSpec& spec) noexcept {
    return std::round(static_cast<double>(spec.step) * 1e6) / 1e6;
}

int decimals_for_step(double step) noexcept {
    if (step >= 1.0) {
        return 0;
    }
    if (step >= 0.1) {
        return 1;
    }
    if (step >= 0.01) {
        return 2;
    }
    if (step >= 0.001) {
        return 3;
    }
    if (step >= 0.0001) {
        return 4;
    }
    return 5;
}

double snap_float(const ParamSpec& spec, double value) noexcept {
    const double step = display_step(spec);
    double snapped = value;
    if (step > 0.0) {
        snapped = static_cast<double>(round_to_i32(value / step)) * step;
    }
    snapped = std::clamp(snapped, static_cast<double>(spec.min), static_cast<double>(spec.max));
    // Hand back exactly the float the parameter would store.
    return static_cast<double>(static_cast<float>(snapped));
}

std::string_view trim(std::string_view s) {
    auto is_space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && is_space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// For a decimal number text that std::from_chars found out of a double's range, whether its
// magnitude is too large (true) or too small (false); from_chars reports both alike. Read from
// the digits, never through strtod, whose decimal point follows the locale.
bool beyond_double_range(std::string_view s) noexcept {
    std::size_t i = (!s.empty() && s.front() == '-') ? 1 : 0;
    std::int64_t integer_digits = 0;
    std::int64_t digits = 0;
    std::int64_t first_nonzero = -1; // index among all mantissa digits
    bool after_point = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            after_point = true;
            continue;
        }
        if (first_nonzero < 0 && s[i] != '0') {
            first_nonzero = digits;
        }
        ++digits;
        if (!after_point) {
            ++integer_digits;
        }
    }
    if (first_nonzero < 0) {
        return false; // all zeros: not reached for an out-of-range text
    }
    std::int64_t exponent = 0;
    if (i < s.size()) {
        const char* first = s.data() + i + 1;
        const char* last = s.data() + s.size();
        const bool negative = first < last && *first == '-';
        if (first < last && (*first == '+' || *first == '-')) {
            ++first;
        }
        // An exponent beyond 2^50 (or beyond 64 bits) decides alone: no text is long enough
        // for its digits to outweigh it, and capped the sum below cannot overflow.
        constexpr std::int64_t LIMIT = std::int64_t{1} << 50;
        std::int64_t magnitude = 0;
        if (std::from_chars(first, last, magnitude).ec != std::errc{} || magnitude > LIMIT) {
            magnitude = LIMIT;
        }
        exponent = negative ? -magnitude : magnitude;
    }
    // Decimal exponent of the leading significant digit.
    return integer_digits - 1 - first_nonzero + exponent > 0;
}

} // namespace

double limit_plain(const ParamSpec& spec, double plain) noexcept {
    const double low = spec.min;
    const double high = spec.max;
    if (std::isnan(plain)) {
        return low;
    }
    if (spec.kind == ParamKind::Integer) {
        plain = static_cast<double>(round_to_i32(plain));
    }
    return std::clamp(plain, low, high);
}

float normalize(const ParamSpec& spec, double plain) noexcept {
    if (spec.kind == ParamKind::Toggle) {
        return plain != 0.0 ? 1.0f : 0.0f;
    }
    const double span = static_cast<double>(spec.max) - static_cast<double>(spec.min);
    return static_cast<float>(limit01((plain - static_cast<double>(spec.min)) / span));
}

double plain_from_normalized(const ParamSpec& spec, float normalized) noexcept {
    const double n = limit01(static_cast<double>(normalized));
    const double min = spec.min;
    const double span = static_cast<double>(spec.max) - min;
    switch (spec.kind) {
    case ParamKind::Float:
        return snap_float(spec, min + n * span);
    case ParamKind::Integer:
        return min + static_cast<double>(round_to_i32(
                         static_cast<double>(static_cast<float>(n) * static_cast<float>(span))));
    case ParamKind::Toggle:
        return n > 0.5 ? 1.0 : 0.0;
    }
    return 0.0;
}

std::string format_plain(const ParamSpec& spec, double plain, bool with_unit) {
    // std::to_chars, unlike printf, ignores the locale: a host running under a decimal-comma
    // locale still shows "0.50", which parse_text reads back.
    char buf[64]; // values are limited to the parameter's range first
    switch (spec.kind) {
    case ParamKind::Float: {
        const double v = snap_float(spec, plain) + 0.0; // + 0.0 turns -0 into 0
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                                       decimals_for_step(display_step(spec)));
        std::string text(buf, res.ptr);
        if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
            text.erase(0, 1); // never show "-0" or "-0.00"
        }
        if (with_unit) {
            text += spec.unit;
        }
        return text;
    }
    case ParamKind::Integer: {
        const auto res = std::to_chars(buf, buf + sizeof buf, round_to_i32(plain));
        std::string text(buf, res.ptr);
        if (with_unit) {
            text += spec.unit;
        }
        return text;
    }
    case ParamKind::Toggle:
        return plain != 0.0 ? "On" : "Off";
    }
    return {};
}

std::string format_normalized(const ParamSpec& spec, float normalized, bool with_unit) {
    return format_plain(spec, plain_from_normalized(spec, normalized), with_unit);
}

std::optional<double> parse_text(const ParamSpec& spec, std::string_view text) {
    std::string_view s = trim(text);
    if (spec.kind == ParamKind::Toggle) {
        return (iequals(s, "on") || iequals(s, "true")) ? 1.0 : 0.0;
    }
    if (!spec.unit.empty()) {
        while (s.size() >= spec.unit.size() && s.substr(s.size() - spec.unit.size()) == spec.unit) {
            s.remove_suffix(spec.unit.size());
        }
        s = trim(s);
    }
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
            return std::nullopt; // one sign at most
        }
    }
    if (s.empty()) {
        return std::nullopt;
    }
    const double lo = spec.min;
    const double hi = spec.max;
    if (spec.kind == ParamKind::Integer) {
        long long v = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        if (end != s.data() + s.size()) {
            return std::nullopt;
        }
        if (ec == std::errc::result_out_of_range) {
            return s.front() == '-' ? lo : hi;
        }
        if (ec != std::errc{}) {
            return std::nullopt;
        }
        return std::clamp(static_cast<double>(v), lo, hi);
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (end != s.data() + s.size()) {
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range) {
        if (!beyond_double_range(s)) {
            return std::clamp(0.0, lo, hi); // too small for a double: zero
        }
        return s.front() == '-' ? lo : hi;
    }
    if (ec != std::errc{} || !std::isfinite(v)) {
        return std::nullopt;
    }
    return std::clamp(v, lo, hi);
}

} // namespace hummerlin::lib
