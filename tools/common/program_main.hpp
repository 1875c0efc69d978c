#pragma once
// What both programs do around their work: hold the closed standard streams, hand the
// arguments over, and report an exception that escapes as an error of their own.

#include <string_view>
#include <vector>

namespace hummerlin::tools {

using ProgramArgs = std::vector<std::string_view>; // the arguments after the program name

/// Writes "`program`: `message`" as one line on standard error.
void report_error(std::string_view program, std::string_view message);

/// Runs `run` on the arguments of `argv`, after hold_closed_standard_streams(). An exception
/// that escapes is reported as `program`'s error and ends the program with `failure_code`.
int run_program(int argc, char** argv, std::string_view program, int failure_code,
                int (*run)(const ProgramArgs& args));

} // namespace hummerlin::tools
