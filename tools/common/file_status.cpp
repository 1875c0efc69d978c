/*
 * Answers both kinds of status query, by path and by open descriptor, through one statx() call
 * whose flags make the difference. A failed call gives nothing and leaves its errno for the caller
 * to read.
 */
#include "tools/common/file_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace hummerlin::tools {
namespace {

std::optional<FileStatus> status_at(int dir, const char* path, int flags) {
    struct statx sx {};
    if (::statx(dir, path, flags, STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO,
                &sx) != 0) {
        return std::nullopt;
    }
    FileStatus s;
    s.mode = sx.stx_mode;
    s.owner = sx.stx_uid;
    s.group = sx.stx_gid;
    s.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    s.inode = sx.stx_ino;
    return s;
}

} // namespace

std::optional<FileStatus> status_of_path(const char* path, bool follow_links) {
    return status_at(AT_FDCWD, path, follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
}

std::optional<FileStatus> status_of_fd(int fd) {
    // AT_EMPTY_PATH makes statx() describe the descriptor itself instead of looking up a name
    // below it.
    return status_at(fd, "", AT_EMPTY_PATH);
}

} // namespace hummerlin::tools
