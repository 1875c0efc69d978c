#include "tools/common/standard_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hummerlin::tools {

void hold_closed_standard_streams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // /dev/null opened the other way round: reads from a write-only descriptor and
        // writes to a read-only one fail with EBADF, as on a closed one.
        const int held = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool print_to_stdout(std::string_view text, std::string& error) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0) {
        return true;
    }
    const int err = errno;
    std::clearerr(stdout);
    error = "cannot write standard output: " +
            std::string(err != 0 ? std::strerror(err) : "write error");
    return false;
}

} // namespace hummerlin::tools
