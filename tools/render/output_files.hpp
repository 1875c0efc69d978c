#pragma once
// The renderer's output files. Every destination named on the command line is resolved and
// checked before any work starts, and then all are written completely or none is.
//
// A regular file is replaced through a temporary file beside it (a symbolic link to one has
// its target replaced, the link stays); a destination that exists and is not a regular file
// (a FIFO, a device such as /dev/null, a terminal) is written in place, never replaced; "-"
// is standard output.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace hummerlin::tools {

/// A file as the system knows it, whatever name it was reached by.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the input `path` ("-" is standard input), or nothing when it has none.
std::optional<FileIdentity> identity_of_input(const std::string& path);

enum class WriteMode {
    Replace,       // a regular file, or one still to be made
    InPlace,       // an existing file that is not a regular file
    StandardOutput // "-"
};

struct Destination {
    std::string name; // as given, for messages
    std::string path; // what is opened or replaced (a link's target); empty for standard output
    WriteMode mode = WriteMode::Replace;
    std::optional<FileIdentity> identity; // of what is there now
    std::string made_path; // for a file still to be made: its folder's real path and its name
};

/// Resolves `name` and checks that it can be written, or returns nothing with a one-line
/// reason in `error`.
std::optional<Destination> resolve_destination(const std::string& name, std::string& error);

/// Whether two destinations name one file, however each is spelled.
bool same_file(const Destination& a, const Destination& b);

/// Writes `contents[i]` to `destinations[i]`. Replaced files land first, each through its
/// temporary file, then the in-place ones are written; when any step fails, the files that
/// had already landed are put back as they were. Returns false with a one-line reason.
bool write_destinations(std::span<const Destination> destinations,
                        std::span<const std::string> contents, std::string& error);

} // namespace hummerlin::tools
