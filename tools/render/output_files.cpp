/*
 * Works out where each named output will land, and later writes them all as one set.
 * resolve_destination has to run first: it settles the mode and path that write_destinations acts
 * on, and the identity or made path that same_file compares. Writing goes from what can be undone
 * to what cannot: new contents are prepared, then files are replaced, and pipes, devices and
 * standard output come last, since bytes sent there cannot be taken back.
 */
#include "tools/render/output_files.hpp"

#include "tools/common/atomic_file.hpp"
#include "tools/common/file_status.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace hummerlin::tools {
namespace {

namespace fs = std::filesystem;

constexpr int MAX_LINKS = 40; // as the kernel follows at most

std::string reason(const std::string& name, int err) {
    return "cannot write '" + name + "': " + std::strerror(err);
}

FileIdentity identity(const FileStatus& s) {
    return {s.device, s.inode};
}

// A bare name such as "out.mid" has an empty parent, which no system call would accept as a
// folder, so it becomes ".".
std::string folder_of(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// realpath fails unless the whole path exists, so for a file still to be made only its folder can
// be passed here. On failure errno holds the cause, which the callers report.
std::optional<std::string> real_path(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

// Where a chain of symbolic links ending nowhere would have the file made.
std::string end_of_links(std::string path) {
    // The bound ends the walk even when links lead round in a circle.
    for (int i = 0; i < MAX_LINKS; ++i) {
        const auto st = status_of_path(path.c_str(), false);
        if (!st || !S_ISLNK(st->mode)) {
            return path;
        }
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) {
            return path;
        }
        // readlink does not add a terminating null, so the length it returned decides where the
        // text ends.
        const std::string next(target, static_cast<std::size_t>(n));
        // A relative target counts from the folder holding the link, not from the working
        // directory: a link "a/x" to "b/y" leads to "a/b/y".
        path = next.starts_with('/') ? next : (fs::path(folder_of(path)) / next).string();
    }
    return path;
}

// The folder a replaced or new file lands in must take a temporary file and a rename.
bool folder_writable(const std::string& name, const std::string& path, std::string& error) {
    const std::string folder = folder_of(path);
    const auto st = status_of_path(folder.c_str());
    if (!st) {
        error = reason(name, errno);
        return false;
    }
    if (!S_ISDIR(st->mode)) {
        error = reason(name, ENOTDIR);
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        error = reason(name, errno);
        return false;
    }
    return true;
}

bool write_in_place(const Destination& d, const std::string& bytes, std::string& error) {
    if (d.mode == WriteMode::StandardOutput) {
        if (!write_fully(STDOUT_FILENO, bytes)) {
            error = "cannot write standard output: " + std::string(std::strerror(errno));
            return false;
        }
        return true;
    }
    // No O_CREAT and no O_TRUNC: what is there is written to as it is.
    const int fd = ::open(d.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(d.name, errno);
        return false;
    }
    const bool written = write_fully(fd, bytes);
    // close may overwrite errno, so the cause of a failed write is kept first. The descriptor is
    // closed either way, and a failing close counts as a failed write because some errors only
    // surface there.
    const int err = errno;
    if (::close(fd) != 0 || !written) {
        error = reason(d.name, written ? errno : err);
        return false;
    }
    return true;
}

} // namespace

// For "-" the open descriptor is asked, so a file redirected into standard input is still
// recognised when an output names it.
std::optional<FileIdentity> identity_of_input(const std::string& path) {
    const auto st = path == "-" ? status_of_fd(STDIN_FILENO) : status_of_path(path.c_str());
    if (!st) {
        return std::nullopt;
    }
    return identity(*st);
}

std::optional<Destination> resolve_destination(const std::string& name, std::string& error) {
    Destination d;
    d.name = name;
    if (name == "-") {
        const auto out = status_of_fd(STDOUT_FILENO);
        if (!out) {
            error = "cannot write standard output: " + std::string(std::strerror(errno));
            return std::nullopt;
        }
        d.mode = WriteMode::StandardOutput;
        d.identity = identity(*out);
        return d;
    }

    const auto st = status_of_path(name.c_str());
    if (!st) {
        // Only ENOENT means that the file may be created; other causes, such as a folder that may
        // not be searched, end the attempt.
        if (errno != ENOENT) {
            error = reason(name, errno);
            return std::nullopt;
        }
        // Nothing there yet (or a link to nothing): the file is made where the name leads.
        d.path = end_of_links(name);
        if (!folder_writable(name, d.path, error)) {
            return std::nullopt;
        }
        const auto folder = real_path(folder_of(d.path));
        if (!folder) {
            error = reason(name, errno);
            return std::nullopt;
        }
        // A file that does not exist has no inode to compare, so this one spelling stands in for
        // it: "out.csv" and "./out.csv" give the same path.
        d.made_path = (fs::path(*folder) / fs::path(d.path).filename()).string();
        return d;
    }

    d.identity = identity(*st);
    if (S_ISDIR(st->mode)) {
        error = reason(name, EISDIR);
        return std::nullopt;
    }
    // Writing in place creates nothing beside the file, so the folder need not be writable, as it
    // must be for /dev/null and an ordinary user.
    if (!S_ISREG(st->mode)) {
        d.mode = WriteMode::InPlace;
        d.path = name;
        if (::access(name.c_str(), W_OK) != 0) {
            error = reason(name, errno);
            return std::nullopt;
        }
        return d;
    }
    // A regular file, perhaps behind links: the file itself is replaced, never a link.
    const auto target = real_path(name);
    if (!target) {
        error = reason(name, errno);
        return std::nullopt;
    }
    d.path = *target;
    // A rename asks for write permission on the folder only, so without this check a read-only
    // file would be replaced.
    if (::access(d.path.c_str(), W_OK) != 0) {
        error = reason(name, errno);
        return std::nullopt;
    }
    if (!folder_writable(name, d.path, error)) {
        return std::nullopt;
    }
    return d;
}

// Two existing files are compared by device and inode, which also catches hard links. Two files
// still to be made are compared by path, and an existing one never equals one that is not there.
bool same_file(const Destination& a, const Destination& b) {
    if (a.identity && b.identity) {
        return *a.identity == *b.identity;
    }
    return !a.identity && !b.identity && a.made_path == b.made_path;
}

// Entry i of both spans belongs together, so contents must be at least as long as destinations.
bool write_destinations(std::span<const Destination> destinations,
                        std::span<const std::string> contents, std::string& error) {
    const std::size_t count = destinations.size();
    const auto files = std::make_unique<AtomicFile[]>(count);
    std::vector<std::size_t> landed;
    // Undoes the replaced files, latest first. Problems are appended to error, so the reason that
    // stopped the writing stays at its front.
    const auto put_back = [&] {
        for (auto it = landed.rbegin(); it != landed.rend(); ++it) {
            std::string problem;
            if (!files[*it].undo(problem)) {
                error += "; " + problem + " (the earlier file could not be put back)";
            }
        }
    };

    // No destination has been replaced during this loop, so a failure can return without putting
    // anything back.
    for (std::size_t i = 0; i < count; ++i) {
        if (destinations[i].mode == WriteMode::Replace &&
            !files[i].write(destinations[i].path, contents[i], error)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (destinations[i].mode != WriteMode::Replace) {
            continue;
        }
        if (!files[i].commit_undoably(error)) {
            put_back();
            return false;
        }
        // Recorded only after the commit succeeded, so put_back never touches a file that was not
        // replaced.
        landed.push_back(i);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (destinations[i].mode != WriteMode::Replace &&
            !write_in_place(destinations[i], contents[i], error)) {
            put_back();
            return false;
        }
    }
    return true;
}

} // namespace hummerlin::tools
