/*
 * Passes the command line on and exits with the result.
 */
#include "tools/render/render_command.hpp"

int main(int argc, char** argv) {
    return hummerlin::tools::run_render_command(argc, argv);
}
