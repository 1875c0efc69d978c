#pragma once
// Command-line arguments of `hummerlin-render`, checked completely before any work starts so
// that a mistake costs nothing and leaves no file behind.

#include "tools/common/param_setting.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hummerlin::tools {

inline constexpr std::uint32_t MIN_BLOCK_SIZE = 1;
inline constexpr std::uint32_t MAX_BLOCK_SIZE = 8192;
inline constexpr std::uint32_t DEFAULT_BLOCK_SIZE = 512;

struct RenderOptions {
    std::string input;
    std::optional<std::string> midi_path;
    std::optional<std::string> notes_path;
    std::vector<ParamSetting> settings; // in command-line order; a later one wins
    std::uint32_t block_size = DEFAULT_BLOCK_SIZE;
    bool quiet = false;
    bool refine = false;  // revise the notes offline after the engine's pass
    bool help = false;    // --help given: nothing else is required
    bool version = false; // --version given: likewise
};

/// Either options or a one-line description of the first problem found.
struct ParseResult {
    std::optional<RenderOptions> options;
    std::string error;
};

/// `args` excludes the program name. Options accept both `--opt VALUE` and `--opt=VALUE`;
/// `--` ends the options.
ParseResult parse_arguments(std::span<const std::string_view> args);

/// The --help text.
std::string usage_text();

} // namespace hummerlin::tools
