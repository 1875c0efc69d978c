#pragma once
// Writes a file so that it appears complete or not at all: the bytes go to a temporary file
// beside the target, which is renamed over the target only by commit(). A writer destroyed
// without a successful commit removes its temporary file. A file it replaces keeps its
// permissions (and, where the system lets us, its owner).

#include <string>
#include <string_view>

namespace hummerlin::tools {

/// Writes all of `bytes` to the descriptor, through partial writes and interruptions.
/// Returns false with errno set.
bool write_fully(int fd, std::string_view bytes);

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Creates the temporary file and writes `bytes` to it in full.
    bool write(const std::string& path, std::string_view bytes, std::string& error);

    /// Moves the finished file into place.
    bool commit(std::string& error);

    /// As commit(), but what the target held before stays aside until the writer is
    /// destroyed, so that undo() can put it back.
    bool commit_undoably(std::string& error);

    /// After commit_undoably(): the target as it was before (no file when there was none).
    bool undo(std::string& error);

private:
    void discard() noexcept;
    bool keep_previous(std::string& error);

    std::string path_;
    std::string temp_path_;     // empty when nothing is pending
    std::string previous_path_; // the replaced file's contents, while undo() may need them
    bool committed_without_previous_ = false;
};

} // namespace hummerlin::tools
