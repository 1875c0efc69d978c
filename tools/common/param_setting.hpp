#pragma once
// `--set ID=VALUE`, as both programs take it: parsed by the command line's rule for parameter
// values, listed in their --help texts, and applied as a host applies a typed-in value.

#include "lib/parameter_set.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::tools {

/// One `--set ID=VALUE`, already parsed by the command line's rule for parameter values.
struct ParamSetting {
    std::size_t index = 0; // position in the parameter map
    double plain = 0.0;
    std::string warning; // for the user when the value was limited to the range
};

/// Fills `setting` from "ID=VALUE" (the text after --set) or returns the reason it cannot.
std::string parse_setting(std::string_view text, ParamSetting& setting);

/// One line per parameter (id, name, range, default), as the --help texts list them.
std::string parameter_list_text();

/// Applies `settings` in order to `params`, each as a host applies a typed-in value (float
/// values land on their step grid); each warning goes to standard error as "`program`:
/// warning: ...".
void apply_settings(const std::vector<ParamSetting>& settings, lib::ParameterSet& params,
                    std::string_view program);

} // namespace hummerlin::tools
