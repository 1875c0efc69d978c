#pragma once
// Writes a file so that it appears complete or not at all: the bytes go to a temporary file
// beside the target, which is renamed over the target only by commit(). A writer destroyed
// without a successful commit removes its temporary file.

#include <string>
#include <string_view>

namespace hummerlin::tools {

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

private:
    void discard() noexcept;

    std::string path_;
    std::string temp_path_; // empty when nothing is pending
};

} // namespace hummerlin::tools
