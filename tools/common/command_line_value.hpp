#pragma once
// A parameter value typed on a command line. Stricter than a host's text entry: a switch
// takes only the words below (a typo must not quietly mean Off), and a number outside the
// range is limited to it with a warning that says the value used.

#include "lib/parameter_specs.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace hummerlin::tools {

/// The words a switch accepts, in any case, as the refusal names them.
inline constexpr std::string_view SWITCH_WORDS = "on, off, true, false, yes, no, 1 or 0";

struct CommandLineValue {
    double plain = 0.0;  // within the parameter's range
    std::string warning; // set when the typed number was limited to the range
};

/// The plain value of `text` for `spec`, or nothing with the reason in `error`.
std::optional<CommandLineValue> parse_command_line_value(const lib::ParamSpec& spec,
                                                         std::string_view text, std::string& error);

} // namespace hummerlin::tools
