/*
 * Hands the arguments to run_live_command and returns its exit status.
 */
#include "tools/live/live_command.hpp"

int main(int argc, char** argv) {
    return hummerlin::tools::live::run_live_command(argc, argv);
}
