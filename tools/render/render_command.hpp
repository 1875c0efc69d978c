#pragma once
// The whole `hummerlin-render` command: parse the arguments, read the audio through the
// processor, write the requested outputs. Returns the process exit code.

namespace hummerlin::tools {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_WRITE_FAILED = 1; // an output file could not be written
inline constexpr int EXIT_BAD_INPUT = 2;    // bad arguments or an unreadable input file

int run_render_command(int argc, char** argv);

} // namespace hummerlin::tools
