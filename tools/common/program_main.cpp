/*
 * Wraps a program's work: run_program() secures the standard streams, collects the arguments and
 * turns an escaping std::exception into a message and an exit code. Exceptions of other types are
 * not caught here.
 */
#include "tools/common/program_main.hpp"

#include "tools/common/standard_output.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace hummerlin::tools {

void report_error(std::string_view program, std::string_view message) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(message.size()), message.data());
}

int run_program(int argc, char** argv, std::string_view program, int failure_code,
                int (*run)(const ProgramArgs& args)) {
    hold_closed_standard_streams();
    try {
        ProgramArgs args;
        for (int i = 1; i < argc; ++i) {
            // A view into argv, not a copy; argv outlives the call to `run`.
            args.emplace_back(argv[i]);
        }
        return run(args);
    } catch (const std::exception& e) {
        report_error(program, e.what());
        return failure_code;
    }
}

} // namespace hummerlin::tools
