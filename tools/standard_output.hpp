#pragma once
// What the programs print as their result (--help, --version, the note table, the port
// list) goes through here, so that a full disk or a closed standard output is an error and
// not a silent success.

#include <string>
#include <string_view>

namespace hummerlin::tools {

/// Writes `text` to standard output and flushes it. Returns false with a one-line reason in
/// `error` when any of it could not be written.
bool print_to_stdout(std::string_view text, std::string& error);

} // namespace hummerlin::tools
