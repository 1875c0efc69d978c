#include "tools/common/atomic_file.hpp"

#include "tools/common/file_status.hpp"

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

// A new file named from `path` plus a random suffix; its descriptor, or -1 with errno set.
int make_unique(const std::string& path, const char* suffix, std::string& made) {
    std::string pattern = path + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) {
        made = name.data();
    }
    return fd;
}

// Copies the file at `from` into `fd` (the fallback where a hard link cannot be made).
bool copy_into(const std::string& from, int fd) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || !write_fully(fd, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            const int err = errno;
            ::close(in);
            errno = err;
            return false;
        }
    }
    ::close(in);
    return true;
}

} // namespace

bool write_fully(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

AtomicFile::~AtomicFile() {
    discard();
    if (!previous_path_.empty()) {
        ::unlink(previous_path_.c_str());
    }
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
    const int fd = make_unique(path, ".tmp-XXXXXX", temp_path_);
    if (fd < 0) {
        error = reason(path, errno);
        return false;
    }

    // mkstemp makes the file private: give it the target's permissions and owner when it is
    // replaced, else those a plain fopen() would.
    if (const auto existing = status_of_path(path.c_str()); existing && S_ISREG(existing->mode)) {
        if (::fchown(fd, existing->owner, existing->group) != 0) {
            // Only root or the owner may; the replaced file then becomes ours.
        }
        ::fchmod(fd, existing->mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    if (!write_fully(fd, bytes)) {
        error = reason(path, errno);
        ::close(fd);
        discard();
        return false;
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

// A second name for the target's present contents: a hard link, or a copy where the file
// system has none.
bool AtomicFile::keep_previous(std::string& error) {
    const auto existing = status_of_path(path_.c_str(), false);
    if (!existing) {
        if (errno != ENOENT) {
            error = reason(path_, errno);
            return false;
        }
        committed_without_previous_ = true;
        return true;
    }
    std::string kept;
    const int fd = make_unique(path_, ".old-XXXXXX", kept);
    if (fd < 0) {
        error = reason(path_, errno);
        return false;
    }
    ::unlink(kept.c_str());
    if (::link(path_.c_str(), kept.c_str()) == 0) {
        ::close(fd);
        previous_path_ = kept;
        return true;
    }
    // The descriptor still names the unlinked file: give the copy a name of its own.
    ::close(fd);
    const int copy = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool copied =
        copy >= 0 && copy_into(path_, copy) && ::fchmod(copy, existing->mode & 07777) == 0;
    int err = errno;
    if (copy >= 0 && ::close(copy) != 0 && copied) {
        copied = false;
        err = errno;
    }
    if (!copied) {
        error = reason(path_, err);
        ::unlink(kept.c_str());
        return false;
    }
    previous_path_ = kept;
    return true;
}

bool AtomicFile::commit_undoably(std::string& error) {
    if (temp_path_.empty()) {
        error = "cannot write '" + path_ + "': nothing was written";
        return false;
    }
    if (!keep_previous(error)) {
        discard();
        return false;
    }
    return commit(error);
}

bool AtomicFile::undo(std::string& error) {
    if (!previous_path_.empty()) {
        if (::rename(previous_path_.c_str(), path_.c_str()) != 0) {
            error = reason(path_, errno);
            return false;
        }
        previous_path_.clear();
    } else if (committed_without_previous_) {
        ::unlink(path_.c_str());
        committed_without_previous_ = false;
    }
    return true;
}

} // namespace hummerlin::tools
