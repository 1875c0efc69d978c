/*
 * Handles `--set` from text to parameter: parse_setting() splits and checks one argument, and
 * apply_settings() later writes the collected results into a parameter set. Between the two a
 * setting holds an index into PARAM_SPECS and a plain value, which is normalized only when
 * applied. parameter_list_text() and the unknown-parameter message are built from the same table,
 * so they follow it when it changes.
 */
#include "tools/common/param_setting.hpp"

#include "lib/param_values.hpp"
#include "lib/parameter_specs.hpp"
#include "tools/common/command_line_value.hpp"

#include <cstdio>

namespace hummerlin::tools {
namespace {

std::string known_ids() {
    std::string ids;
    for (const auto& spec : lib::PARAM_SPECS) {
        if (!ids.empty()) {
            ids += ", ";
        }
        ids += spec.id;
    }
    return ids;
}

} // namespace

std::string parse_setting(std::string_view text, ParamSetting& setting) {
    // The first '=' splits, so "a=1=2" gives the id "a" and the value "1=2", which is then judged
    // as a whole. Blanks around the id are not removed.
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        return "--set needs ID=VALUE, got '" + std::string(text) + "'";
    }
    const std::string_view id = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    const int index = lib::ParameterSet::index_of(id);
    if (index < 0) {
        return "unknown parameter '" + std::string(id) + "' (known: " + known_ids() + ")";
    }
    std::string error;
    const auto parsed =
        parse_command_line_value(lib::PARAM_SPECS[static_cast<std::size_t>(index)], value, error);
    if (!parsed) {
        return error;
    }
    // `setting` is filled only once everything has been accepted; on an error the caller's object
    // is left as it was.
    setting.index = static_cast<std::size_t>(index);
    setting.plain = parsed->plain;
    setting.warning = parsed->warning;
    return {};
}

std::string parameter_list_text() {
    std::string text;
    for (const auto& spec : lib::PARAM_SPECS) {
        std::string line = "  " + std::string(spec.id);
        // resize() also cuts: after the two leading blanks an id of 8 characters keeps one blank
        // before the name, 9 leave none, and longer ones lose their end.
        line.resize(11, ' ');
        line += std::string(spec.name);
        line.resize(34, ' ');
        if (spec.kind == lib::ParamKind::Toggle) {
            line += "on | off";
        } else {
            line += lib::format_plain(spec, spec.min, false) + " .. " +
                    lib::format_plain(spec, spec.max, false) + std::string(spec.unit);
        }
        line += ", default " + lib::format_plain(spec, spec.default_value, true);
        text += line + "\n";
    }
    return text;
}

void apply_settings(const std::vector<ParamSetting>& settings, lib::ParameterSet& params,
                    std::string_view program) {
    for (const auto& setting : settings) {
        if (!setting.warning.empty()) {
            std::fprintf(stderr, "%.*s: warning: %s\n", static_cast<int>(program.size()),
                         program.data(), setting.warning.c_str());
        }
        lib::Parameter& param = params.at(setting.index);
        param.set_normalized(lib::normalize(param.spec(), setting.plain));
    }
}

} // namespace hummerlin::tools
