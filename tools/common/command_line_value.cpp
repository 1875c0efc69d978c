/*
 * Reads typed text along one of two paths, chosen by the spec's kind. A toggle is looked up in a
 * fixed word table and refused when absent; anything else goes through lib::parse_text() with the
 * limits opened up and is then clamped to the real range. Unreadable text gives no value and a
 * reason in `error`, while a number out of range still succeeds and carries a warning.
 */
#include "tools/common/command_line_value.hpp"

#include "lib/param_values.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>

namespace hummerlin::tools {
namespace {

struct SwitchWord {
    std::string_view word;
    double plain;
};

// Keep in step with SWITCH_WORDS, which the refusal quotes: a word added to one alone would be
// accepted without being named, or named without being accepted.
constexpr std::array<SwitchWord, 8> SWITCHES = {{{"on", 1.0},
                                                 {"off", 0.0},
                                                 {"true", 1.0},
                                                 {"false", 0.0},
                                                 {"yes", 1.0},
                                                 {"no", 0.0},
                                                 {"1", 1.0},
                                                 {"0", 0.0}}};

std::string_view trimmed(std::string_view s) {
    // isspace() is undefined for a negative char, which is what bytes above 127 are where char is
    // signed, hence the cast.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) {
        s.remove_suffix(1);
    }
    return s;
}

bool same_word(std::string_view a, std::string_view b) {
    // The sizes go first because this form of std::equal reads `b` for the whole length of `a`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<CommandLineValue>
parse_command_line_value(const lib::ParamSpec& spec, std::string_view text, std::string& error) {
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    if (spec.kind == lib::ParamKind::Toggle) {
        const std::string_view word = trimmed(text);
        for (const SwitchWord& s : SWITCHES) {
            if (same_word(word, s.word)) {
                return CommandLineValue{s.plain, {}};
            }
        }
        error = "parameter '" + std::string(spec.id) + "' is a switch: it takes " +
                std::string(SWITCH_WORDS) + ", not " + quoted;
        return std::nullopt;
    }
    // The host's own reading of the number, over a range wide enough to see what was typed.
    lib::ParamSpec unlimited = spec;
    unlimited.min = -FLT_MAX;
    unlimited.max = FLT_MAX;
    const auto typed = lib::parse_text(unlimited, text);
    if (!typed) {
        error = "parameter '" + std::string(spec.id) + "' does not accept the value " + quoted;
        return std::nullopt;
    }
    CommandLineValue value{
        std::clamp(*typed, static_cast<double>(spec.min), static_cast<double>(spec.max)), {}};
    // std::clamp hands back a number within the limits unchanged, so exact comparison is enough:
    // for a range of 0 to 10, a typed 12 becomes 10 and warns, while a typed 10 does not.
    if (value.plain != *typed) {
        value.warning = std::string(spec.id) + "=" + std::string(text) + " is outside " +
                        lib::format_plain(spec, spec.min, false) + " .. " +
                        lib::format_plain(spec, spec.max, true) + "; using " +
                        lib::format_plain(spec, value.plain, true);
    }
    return value;
}

} // namespace hummerlin::tools
