/*
 * Sends result text to standard output and turns a short write or failed flush into an error
 * message.
 */
#include "tools/standard_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hummerlin::tools {

bool print_to_stdout(std::string_view text, std::string& error) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0) {
        return true;
    }
    // Saved before later calls can change errno; clearerr then resets the sticky error flag.
    const int err = errno;
    std::clearerr(stdout);
    error = "cannot write standard output: " +
            std::string(err != 0 ? std::strerror(err) : "write error");
    return false;
}

} // namespace hummerlin::tools
