#pragma once
// Command-line arguments of `hummerlin-live`, checked completely before the program touches
// JACK or the settings file.

#include "tools/common/param_setting.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::tools::live {

struct LiveOptions {
    std::vector<std::string> connect_input; // JACK port names or regular expressions
    std::vector<std::string> connect_midi;
    std::vector<ParamSetting> settings; // in command-line order; a later one wins
    bool list_ports = false;
    bool no_gui = false;
    bool reset = false; // start from the defaults instead of the saved settings
    bool version = false;
    bool help = false;
};

struct LiveParseResult {
    std::optional<LiveOptions> options;
    std::string error;
};

/// `args` excludes the program name. Options with a value accept both `--opt VALUE` and
/// `--opt=VALUE`.
LiveParseResult parse_live_arguments(std::span<const std::string_view> args);

/// The --help text.
std::string live_usage_text();

} // namespace hummerlin::tools::live
