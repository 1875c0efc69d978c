#pragma once
// The whole `hummerlin-live` program: parse the arguments, load the settings, run the JACK
// client and the window until the user or the server ends it. Returns the exit code.

namespace hummerlin::tools::live {

inline constexpr int EXIT_LIVE_OK = 0;
inline constexpr int EXIT_SERVER = 1;    // no JACK server, or it went away
inline constexpr int EXIT_ARGUMENTS = 2; // bad arguments
inline constexpr int EXIT_OUTPUT = 1;    // what it prints cannot be written

int run_live_command(int argc, char** argv);

} // namespace hummerlin::tools::live
