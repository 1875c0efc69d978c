#pragma once
// What the system knows of a file: its type, permissions, owner and identity. Read through
// statx(), which glibc has offered since 2.28, because the renderer runs with glibc 2.31 and
// stat() and its kin are functions of their own only from glibc 2.33.

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace hummerlin::tools {

struct FileStatus {
    mode_t mode = 0; // type and permission bits, as st_mode
    uid_t owner = 0;
    gid_t group = 0;
    std::uint64_t device = 0; // with `inode`, the file whatever name reaches it
    std::uint64_t inode = 0;
};

/// The file at `path`, through symbolic links when `follow_links`; nothing with errno set.
std::optional<FileStatus> status_of_path(const char* path, bool follow_links = true);

/// The file open at `fd`; nothing with errno set.
std::optional<FileStatus> status_of_fd(int fd);

} // namespace hummerlin::tools
