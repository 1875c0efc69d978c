#include "tools/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hummerlin::tools {
namespace {

std::string reason(const std::string& path, int err) {
    return "cannot write '" + path + "': " + std::strerror(err);
}

} // namespace

AtomicFile::~AtomicFile() {
    discard();
}

void AtomicFile::discard() noexcept {
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

bool AtomicFile::write(const std::string& path, std::string_view bytes, std::string& error) {
    discard();
    path_ = path;
    // Same folder as the target, so that rename() stays within one file system.
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = reason(path, errno);
        return false;
    }
    temp_path_ = name.data();

    // mkstemp makes the file private; give it the permissions a plain fopen() would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = reason(path, errno);
            ::close(fd);
            discard();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Reach the disk before the rename, so a crash cannot leave a named but empty file.
    const bool synced = ::fsync(fd) == 0;
    const int sync_errno = errno;
    if (::close(fd) != 0 || !synced) {
        error = reason(path, synced ? errno : sync_errno);
        discard();
        return false;
    }
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (temp_path_.empty()) {
        error = "cannot write '" + path_ + "': nothing was written";
        return false;
    }
    if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
        error = reason(path_, errno);
        discard();
        return false;
    }
    temp_path_.clear();
    return true;
}

} // namespace hummerlin::tools
