#pragma once
// What the programs print as their result (--help, --version, the note table, the port
// list) goes through here, so that a full disk or a closed standard output is an error and
// not a silent success.

#include <string>
#include <string_view>

namespace hummerlin::tools {

/// Puts a stand-in on each standard stream that is closed (0, 1, 2), one that fails every
/// read or write as the closed stream did, so that no file the program opens takes its place
/// (and receives, say, the table meant for standard output). Call first.
void hold_closed_standard_streams();

/// Writes `text` to standard output and flushes it. Returns false with a one-line reason in
/// `error` when any of it could not be written.
bool print_to_stdout(std::string_view text, std::string& error);

} // namespace hummerlin::tools
